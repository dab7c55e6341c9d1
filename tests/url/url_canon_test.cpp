// The canonical text of whole URLs, valid or not.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "url/url_canon_authority.h"
#include "url/url_util.h"

namespace Dash_url_util {
namespace {

using namespace std::string_literals;

// Runs whole URLs through Canonicalize and compares both the verdict and the text it writes. Most
// tests hand a table to ExpectCanonical, which puts each fragment between a fixed beginning and
// end, so that a row speaks of one component only. The text is checked for invalid URLs too,
// because output is written for them as well. The list of standard schemes is shared by the whole
// process, so the test that extends it ends by calling Shutdown().
constexpr bool kInvalid = false;
// The escaped UTF-8 form of U+FFFD, which takes the place of input that cannot be kept.
const std::string kEscapedFFFD = "%EF%BF%BD";

// A row with two entries expects a valid URL; kInvalid as the third expects a refusal.
struct Case {
    std::string input;
    std::string canonical;
    bool valid = true;
};

// Each case is one component of a URL, which `before` and `after` complete.
void ExpectCanonical(const std::string& before, const std::string& after, std::initializer_list<Case> cases)
{
    for (const auto& [input, canonical, valid] : cases) {
        Dash_url_canon::RawCanonOutput<8> output;
        Parsed parsed;
        EXPECT_EQ(Canonicalize(before + input + after, nullptr, output, parsed), valid) << input;
        EXPECT_EQ(output.view(), before + canonical + after) << input;
    }
}

TEST(UrlCanon, Scheme)
{
    // A leading digit and the "_" are each replaced, while the escape in "a%41" is neither decoded
    // nor replaced; all three make the URL invalid.
    ExpectCanonical("", "://h/",
                    {
                        {"WS", "ws"},
                        {"A+b.c-1", "a+b.c-1"},
                        {"", ""},
                        {"1abc", kEscapedFFFD + "abc", kInvalid},
                        {"a_b", "a" + kEscapedFFFD + "b", kInvalid},
                        {"a%41", "a%41", kInvalid},
                    });
}

TEST(UrlCanon, UserInformation)
{
    // The last "@" ends the user information and the first ":" after the user name begins the
    // password. In the last row that gives the name "a@b c" and the password "d:e=\xE9", whose own
    // delimiters are escaped so that they cannot divide the text differently when it is read
    // again.
    ExpectCanonical("ws://", "h/",
                    {
                        {"user:@", "user@"},
                        {":pass@", ":pass@"},
                        {":@", ""},
                        {"U!$%&'()*+,-._~@", "U!$%&'()*+,-._~@"},
                        {"a@b c:d:e=\xE9@", "a%40b%20c:d%3Ae%3D" + kEscapedFFFD + "@"},
                    });
}

TEST(UrlCanon, Port)
{
    // The port is compared with the scheme's default as a number: "00080" is 80 and vanishes for
    // ws, while "0443" is 443, which is not the default of http, and stays without its zero.
    ExpectCanonical("", "/",
                    {
                        {"WS://h:00080", "ws://h"},
                        {"https://h:443", "https://h"},
                        {"ftp://h:21", "ftp://h"},
                        {"gopher://h:70", "gopher://h"},
                        {"http://h:", "http://h"},
                        {"http://h:0443", "http://h:443"},
                        {"http://h:00", "http://h:0"},
                        {"http://h:65536", "http://h:65536", kInvalid},
                        {"http://h:8 \x7F", "http://h:8%20%7F", kInvalid},
                    });
}

TEST(UrlCanon, HostName)
{
    // Escapes are decoded before the characters are judged, so "%2E" becomes a dot, and "%2f" is
    // refused as a slash inside a name. A "%" that begins no complete escape is itself escaped as
    // "%25". Bytes beyond ASCII give one replacement each.
    ExpectCanonical("ws://", "/",
                    {
                        {"AB_c+d-e.x", "ab_c+d-e.x"},
                        {"x%41b%2Ex", "xab.x"},
                        {"a b!.x", "a%20b%21.x"},
                        {"a%2fb", "a%2Fb", kInvalid},
                        {"a~b^", "a%7Eb%5E", kInvalid},
                        {"a%4g%4", "a%254g%254", kInvalid},
                        {"A\xC3\xA9", "A" + kEscapedFFFD + kEscapedFFFD, kInvalid},
                        {"A%C3%A9", "a" + kEscapedFFFD + kEscapedFFFD, kInvalid},
                    });
}

TEST(UrlCanon, IPv4Host)
{
    // The last number fills all the bytes that are left: in "1.2.65535" it is 0xFFFF and gives
    // 255.255. A leading 0 means octal and 0x hexadecimal, so 017 is 15 and a bare "0x" is 0. A
    // number that is too large makes the host invalid, whereas a part that is no number at all
    // makes it an ordinary name.
    ExpectCanonical("ws://", "/",
                    {
                        {"1", "0.0.0.1"},
                        {"1.2.", "1.0.0.2"},
                        {"1.2.65535", "1.2.255.255"},
                        {"1.2.3.4.", "1.2.3.4"},
                        {"0X7F.%31", "127.0.0.1"},
                        {"017.0x10.0x.0", "15.16.0.0"},
                        {"017.0x10.1", "15.16.0.1"},
                        {"0.0.0.0", "0.0.0.0"},
                        {"4294967295", "255.255.255.255"},
                        {"0x000000000000000000001", "0.0.0.1"},
                        {"4294967296", "4294967296", kInvalid},
                        {"0x10000000000000001", "0x10000000000000001", kInvalid},
                        {"256.1.1.1", "256.1.1.1", kInvalid},
                        {"1.2.3.256", "1.2.3.256", kInvalid},
                        // These only look like addresses.
                        {"09.1.1.1", "09.1.1.1"},
                        {"256.2.3.a", "256.2.3.a"},
                        {"1.2.3.4.5", "1.2.3.4.5"},
                        {"1..2", "1..2"},
                        {".1", ".1"},
                    });
}

TEST(UrlCanon, IPv6Host)
{
    ExpectCanonical("ws://", "/",
                    {
                        {"[0:0:0:0:0:0:0:1]", "[::1]"},
                        {"[2001:0DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},
                        {"[1:0:0:1:0:0:0:1]", "[1:0:0:1::1]"},
                        {"[1::1:1:1:1:1:1]", "[1:0:1:1:1:1:1:1]"},
                        {"[1:0::]", "[1::]"},
                        {"[::]", "[::]"},
                        {"[::ffff:1.2.3.4]", "[::ffff:102:304]"},
                        {"[::1.2.3.4]", "[::102:304]"},
                        {"[0:0:0:0:0:0:0x1]", "[::1]"},
                    });
    // Broken addresses keep their text. "[1:2:3:4::5:6:7:8]" fails because eight groups leave
    // nothing for "::" to stand for.
    for (const char* broken :
         {"[]", "[1::1.2.3.4]", "[::1.2.3.256]", "[0.0.0.0::]", "[1:2:3:4:5:6:7]", "[1:2:3:4:5:6:7:8:9]",
          "[1:2:3:4::5:6:7:8]", "[12345::]", "[1::2::3]", "[:1::]", "[::1:]", "[:::]", "[::g]", "[::1", "a]"})
        ExpectCanonical("ws://", "/", {{broken, broken, kInvalid}});
}

TEST(UrlCanon, Path)
{
    // ".." removes one segment even if it is empty, and stops at the root. Decoding must not
    // create a new escape: "%%32e" would turn into "%2e", which a second reading takes for a dot,
    // so its "%" is written as "%25". That is why "/a/%%32e%2%65/b" keeps its middle segment
    // instead of becoming "/b".
    ExpectCanonical("ws://h", "",
                    {
                        {"", "/"},
                        {";a", "/;a"},
                        {"\\a\\.\\b", "/a/b"},
                        {"/a/b/../c", "/a/c"},
                        {"/../a//../b/.", "/a/b/"},
                        {"/a/%2E%2e/b/..", "/"},
                        {"/..b/.b/a./.../%2eb", "/..b/.b/a./.../.b"},
                        {"/%41%7E%2f%5c%3b%25", "/A~%2f%5c%3b%25"},
                        {"/!$&'()*+,:;=@[]", "/!$&'()*+,:;=@[]"},
                        {"/a \"<>^`{|}\x01\x7F\xC3\xA9", "/a%20%22%3C%3E%5E%60%7B%7C%7D%01%7F%C3%A9"},
                        {"/%zz%%34z%4", "/%zz%4z%4"},
                        {"/a/%%32e%2%65/b", "/a/%252e%252e/b"},
                        {"/a%00", "/a%00", kInvalid},
                        {"/a\0b"s, "/a%00b", kInvalid},
                    });
}

TEST(UrlCanon, QueryAndFragment)
{
    // Neither part can make these URLs invalid. The query keeps "%41" as it is written; the
    // fragment drops a NUL and leaves spaces and quotes alone.
    ExpectCanonical("ws://h/", "",
                    {
                        {"?#", "?#"},
                        {"?a=b c&%zz%41='\\{}", "?a=b%20c&%zz%41='\\{}"},
                        {"?\"<>\x7F\0\xE9"s, "?%22%3C%3E%7F%00" + kEscapedFFFD},
                        {"#a \"#\0\x01\x7F"s, "#a \"#%01\x7F"},
                        {"#\xC3\xA9", "#\xEF\xBF\xBD\xEF\xBF\xBD"},
                        {"#\xEF\xBF\xBD", "#\xEF\xBF\xBD"},
                    });
}

TEST(UrlCanon, TheSchemeChoosesTheKindOfUrl)
{
    // Tabs and line breaks vanish even inside the scheme. A missing host is an error for ws but
    // not for file, mailto has no fragment and escapes "#" into its query, and data keeps "/../"
    // because its path has no segments.
    ExpectCanonical("", "",
                    {
                        {" w\ts://Host:80/a\r\n/../b?c#d ", "ws://host/b?c#d"},
                        {"Ws:b", "ws://b/"},
                        {"WSS://A/", "wss://a/"},
                        {"ws://host:999999/", "ws://host:999999/", kInvalid},
                        {"ws://", "ws:", kInvalid},
                        {"ws:?q", "ws:/?q", kInvalid},
                        {"ws://u@:1", "ws://u@:1/", kInvalid},
                        {"FILE:///tmp/../a?b#c", "file:///a?b#c"},
                        {"file:", "file:///"},
                        {"FILE:/x", "file:///x"},
                        {"file:/.//a", "file:///a"},
                        {"file://Server//A%2Fb", "file://server//A%2Fb"},
                        {"file://a^b", "file://a%5Eb/", kInvalid},
                        {"MAILTO:Some One?Subject=Hi There#", "mailto:Some One?Subject=Hi%20There%23"},
                        {"mailto:\xE9", "mailto:" + kEscapedFFFD, kInvalid},
                        {"about:blank", "about:blank"},
                        {"Data:text/../plain,a b?%41#c", "data:text/../plain,a b?%41#c"},
                        {"data:a\x01z", "data:a" + kEscapedFFFD + "z", kInvalid},
                        {"video/seg-1.m4s", "", kInvalid},
                    });
}

TEST(UrlCanon, AHostReportsItsFamilyAndPlace)
{
    const std::string_view host = "0x7f.1";
    Dash_url_canon::RawCanonOutput<8> output;
    // Text already in the buffer shows that the reported place counts from the start of the
    // output: the host begins at 5, not at 0.
    output.Append("ws://");
    const auto info = Dash_url_canon::CanonicalizeHostVerbose(host, Dash_url_parse::TrimURL(host), output);
    EXPECT_EQ(info.family, Dash_url_canon::CanonHostInfo::Family::IPv4);
    EXPECT_EQ(info.num_ipv4_components, 2);
    EXPECT_EQ(info.out_host.In(output.view()), "127.0.0.1");
}

TEST(UrlCanon, AnAddedSchemeIsStandardUntilShutdown)
{
    Initialize();
    // An empty name must not register, or ":H" below would be treated as a standard URL.
    AddStandardScheme("");
    AddStandardScheme("rtsp");
    ExpectCanonical("", "", {{"RTSP:H", "rtsp://h/"}, {":H", ":H"}});
    Shutdown();
    // Without its registration rtsp is a plain path scheme again, while http remains standard.
    ExpectCanonical("", "", {{"RTSP:H", "rtsp:H"}, {"HTTP:H", "http://h/"}});
}

TEST(UrlCanon, ASchemeIsFoundAndComparedWithoutCase)
{
    Component found;
    EXPECT_TRUE(FindAndCompareScheme(" HTTP:x", "http", found));
    EXPECT_FALSE(FindAndCompareScheme("https:x", "http", found));
    // The scheme that was found is reported even though it did not match.
    EXPECT_EQ(found.len, 5);
    EXPECT_FALSE(FindAndCompareScheme("x", "", found));
    EXPECT_FALSE(found.is_valid());
}

}  // namespace
}  // namespace Dash_url_util
