// The URL helpers for plain texts.
#include "util/DashUrlUtil.h"

#include <gtest/gtest.h>

#include "support/Platform.h"

namespace Dashcommon {
namespace {

TEST(UrlUtil, AFailedResolutionIsEmptyAndLoggedWithoutPasswords)
{
    const testsupport::LogCapture log;
    EXPECT_EQ(UrlResolve("http://h/a/b/c.mpd?x", "../d.m4s"), "http://h/a/d.m4s");
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(UrlResolve("", "http://h/d.m4s"), "");
    EXPECT_TRUE(log.Contains("url resolve error [] [http://h/d.m4s]"));

    EXPECT_EQ(UrlResolve("http://u:secret@h/", "http://u:secret@g:port/"), "");
    EXPECT_EQ(log.Count("url resolve error"), 2u);
    EXPECT_FALSE(log.Contains("secret"));
}

TEST(UrlUtil, OnlyUnreservedCharactersStayUnencoded)
{
    EXPECT_EQ(urlEncode("azAZ09-_.~"), "azAZ09-_.~");
    EXPECT_EQ(urlEncode(std::string("a b/c%@[`{\xC3") + '\0'), "a%20b%2Fc%25%40%5B%60%7B%C3%00");
}

TEST(UrlUtil, OnlyALowerCaseSchemeMakesATextAbsolute)
{
    for (const char* text : {"urn:mpeg:dash", "http://h/", "a0+-_.:"}) EXPECT_FALSE(isRelative(text)) << text;
    for (const char* text : {"", "time", "HTTP://h/", "C:\\a", "1a:b", ":a", "a/b:c", " a:b"})
        EXPECT_TRUE(isRelative(text)) << text;
}

}  // namespace
}  // namespace Dashcommon
