// The URL helpers for plain texts.
#include "util/DashUrlUtil.h"

#include <gtest/gtest.h>

#include "support/Platform.h"

namespace Dashcommon {
namespace {

TEST(UrlUtil, AFailedResolutionIsEmptyAndLoggedWithoutPasswords)
{
    const testsupport::LogCapture log;
    // The base loses its query and last segment, then "../" takes away "b/".
    EXPECT_EQ(UrlResolve("http://h/a/b/c.mpd?x", "../d.m4s"), "http://h/a/d.m4s");
    EXPECT_TRUE(log.Lines().empty());

    // An empty base fails even when the reference is absolute.
    EXPECT_EQ(UrlResolve("", "http://h/d.m4s"), "");
    EXPECT_TRUE(log.Contains("url resolve error [] [http://h/d.m4s]"));

    // Fails because the port is not a number. The log quotes both URLs, so both passwords have to
    // be masked.
    EXPECT_EQ(UrlResolve("http://u:secret@h/", "http://u:secret@g:port/"), "");
    EXPECT_EQ(log.Count("url resolve error"), 2u);
    EXPECT_FALSE(log.Contains("secret"));
}

TEST(UrlUtil, OnlyUnreservedCharactersStayUnencoded)
{
    EXPECT_EQ(urlEncode("azAZ09-_.~"), "azAZ09-_.~");
    // The signs / @ [ ` { sit right beside the digit and letter ranges in ASCII and would expose a
    // bound that is off by one. The zero byte is appended separately because it would end the
    // literal.
    EXPECT_EQ(urlEncode(std::string("a b/c%@[`{\xC3") + '\0'), "a%20b%2Fc%25%40%5B%60%7B%C3%00");
}

TEST(UrlUtil, OnlyALowerCaseSchemeMakesATextAbsolute)
{
    for (const char* text : {"urn:mpeg:dash", "http://h/", "a0+-_.:"}) EXPECT_FALSE(isRelative(text)) << text;
    // A scheme starts with a lower-case letter and reaches the colon without a slash or blank, so
    // "C:\a" and "a/b:c" count as relative.
    for (const char* text : {"", "time", "HTTP://h/", "C:\\a", "1a:b", ":a", "a/b:c", " a:b"})
        EXPECT_TRUE(isRelative(text)) << text;
}

TEST(UrlUtil, AManifestNamesForTheHostOnlyTheWebOrAFileBesideALocalManifest)
{
    // Web URLs pass whatever the manifest is, and file URLs only beside a file manifest. Sharing a
    // scheme is not enough, as the data and ftp rows show, and a URL with a broken host is
    // refused.
    const struct {
        const char* url;
        const char* manifest;
        bool mayName;
    } rows[] = {
        {"http://h/a.ttml", "http://h/m.mpd", true},
        {"https://g/a.ttml", "http://h/m.mpd", true},
        {"file:///etc/passwd", "http://h/m.mpd", false},
        {"file:///d/a.ttml", "file:///d/m.mpd", true},
        {"http://h/a.ttml", "file:///d/m.mpd", true},
        {"data:text/plain,a", "http://h/m.mpd", false},
        {"data:text/plain,a", "data:text/plain,a", false},
        {"ftp://h/a.ttml", "ftp://h/m.mpd", false},
        {"", "http://h/m.mpd", false},
        {"http://[no/a.ttml", "http://h/m.mpd", false},
    };
    for (const auto& row : rows) EXPECT_EQ(MayNameForHost(row.url, row.manifest), row.mayName) << row.url;
}

}  // namespace
}  // namespace Dashcommon
