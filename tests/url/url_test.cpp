// The URL value: its queries, component replacement, and what holds for any input at all.
#include "url/url.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "url/url_util.h"

namespace Dash_url {
namespace {

using Dash_url_canon::Replacements;
using namespace std::string_view_literals;

// Exercises Url as a value: first its queries, then replaced components, then random and very long
// texts. Two states run through the tests. An invalid URL was parsed and still answers for its
// components, though spec() hides its text; an empty one, such as a text without a scheme, has
// none to give. The random test builds on canonical text being stable, so that parsing spec()
// again must give the same URL.
TEST(Url, AnInvalidUrlHidesItsTextButNotItsComponents)
{
    const Url invalid("ws://H:x/");
    EXPECT_EQ(invalid.spec(), "");
    EXPECT_FALSE(invalid.is_empty());
    EXPECT_TRUE(invalid.has_scheme());
    EXPECT_EQ(invalid.host(), "h");
    EXPECT_EQ(invalid.EffectiveIntPort(), Dash_url_parse::kPortInvalid);
    EXPECT_TRUE(invalid.GetOrigin().is_empty());

    // A colon after a character that no scheme may hold, or after a leading digit, is part of a relative path.
    for (const Url& url :
         {Url("video/seg-1.m4s"), Url("//h/a"), Url("seg/01:02.m4s"), Url("12:00/"), Url::EmptyUrl()}) {
        EXPECT_TRUE(url.is_empty());
        EXPECT_FALSE(url.has_scheme() || url.has_host() || url.is_valid());
        EXPECT_TRUE(url.SchemeIs(nullptr));
        EXPECT_EQ(url.PathForRequest(), "");
    }
}

TEST(Url, ComponentsAreReadFromTheCanonicalText)
{
    Url url;
    // The value under test arrives through Swap, so its components must move together with the
    // text they point into.
    Url("WS://u:p@[0::1]:81/a/../b.mp4;x?q#r").Swap(url);
    EXPECT_TRUE(url.SchemeIs("ws"));
    EXPECT_FALSE(url.SchemeIs("wss") || url.SchemeIs(nullptr));
    EXPECT_EQ(url.host(), "[::1]");
    EXPECT_EQ(url.HostNoBrackets(), "::1");
    EXPECT_EQ(url.EffectiveIntPort(), 81);
    EXPECT_EQ(url.ExtractFileName(), "b.mp4");
    // A request carries the query but not the fragment. The origin below also loses the user
    // information, while GetWithEmptyPath keeps it.
    EXPECT_EQ(url.PathForRequest(), "/b.mp4;x?q");
    EXPECT_EQ(url.GetOrigin().spec(), "ws://[::1]:81/");
    EXPECT_EQ(url.GetWithEmptyPath().spec(), "ws://u:p@[::1]:81/");
    EXPECT_EQ(url.GetWithEmptyPath().PathForRequest(), "/");

    EXPECT_TRUE(url.HostIsIPAddress());
    EXPECT_FALSE(Url("ws://1.a/").HostIsIPAddress());
    EXPECT_FALSE(Url("file:///tmp/a").has_host());
    EXPECT_EQ(Url("wss://h/").EffectiveIntPort(), 443);
    EXPECT_EQ(Url("urn:a").EffectiveIntPort(), Dash_url_parse::kPortUnspecified);
    EXPECT_TRUE(Url("urn:a").GetWithEmptyPath().is_empty());
}

TEST(Url, ADomainMatchesWholeLabels)
{
    // The match must begin at a dot or at the start of the host, which is why "xab.x" is not in
    // "ab.x". A final dot of the host is ignored unless the domain has one too. An invalid URL
    // lies in no domain.
    const struct {
        const char* url;
        const char* domain;
        bool inside;
    } cases[] = {
        {"ws://AB.x./x", "ab.x", true}, {"ws://c.ab.x/", "ab.x", true}, {"ws://c.ab.x/", ".ab.x", true},
        {"ws://ab.x./", "ab.x.", true}, {"ws://xab.x/", "ab.x", false}, {"ws://ab.x/", "ab.x.", false},
        {"ws://ab.y/", "ab.x", false},  {"ws://ab.x/", "", false},      {"ws://ab.x:y/", "ab.x", false},
    };
    for (const auto& [url, domain, inside] : cases) EXPECT_EQ(Url(url).DomainIs(domain), inside) << url << domain;
}

TEST(Url, AReplacedComponentIsCanonicalisedWithTheRest)
{
    // The whole URL is made canonical again: port 443 disappears once the scheme is wss, and the
    // "?#" in a new path is escaped so that it cannot begin a query or fragment. A data URL has no
    // fragment, so SetRef changes nothing.
    const struct {
        const char* url;
        void (Replacements::*set)(std::string_view, Dash_url_parse::Component);
        const char* text;
        const char* result;
    } cases[] = {
        {"ws://h:443/p", &Replacements::SetScheme, "WSS", "wss://h/p"},
        {"ws://h/p", &Replacements::SetScheme, "file", "file://h/p"},
        {"ws://h/p", &Replacements::SetScheme, "mailto", "mailto://h/p"},
        {"ws://h/p", &Replacements::SetScheme, "a_b", ""},
        {"ws://u@h/", &Replacements::SetPassword, "/", "ws://u:%2F@h/"},
        {"ws://h/", &Replacements::SetHost, "", ""},
        {"ws://h/", &Replacements::SetHost, "a:b", ""},
        {"ws://h/a?b", &Replacements::SetPath, "c?#", "ws://h/c%3F%23?b"},
        {"ws://h/a?b", &Replacements::SetPath, "", "ws://h/?b"},
        {"file:///a", &Replacements::SetHost, "Srv", "file://srv/a"},
        {"mailto:a", &Replacements::SetQuery, "b c", "mailto:a?b%20c"},
        {"data:a", &Replacements::SetRef, "b", "data:a"},
    };
    for (const auto& [url, set, text, result] : cases) {
        Replacements replacements;
        (replacements.*set)(text, Dash_url_parse::TrimURL(text));
        const Url replaced = Url(url).ReplaceComponents(replacements);
        EXPECT_EQ(replaced.spec(), result) << url << " with " << text;
        // A replacement that fails gives an invalid URL, not an empty one.
        EXPECT_FALSE(replaced.is_empty());
    }
}

// Unterminated and exactly as long as its allocation, so that the address sanitizer sees any read beyond it.
std::vector<char> RandomText(std::mt19937& random, std::string_view prefix)
{
    // The pieces are chosen to combine: "%", "%32" and "e" in a row decode to "%2e". The NUL needs
    // the sv suffix, because a plain literal would end before it.
    constexpr std::string_view kPieces[] = {"/", "/", "\\", ".",  "..", "%",  "%2e",  "%32",  "%30",  "%00",
                                            "e", "A", "0",  "1",  "0x", ":",  "::",   "@",    "?",    "#",
                                            ";", "[", "]",  "ws", " ",  "\t", "\0"sv, "\x7F", "\xE9", "\xEF\xBF\xBD"};
    std::string text(prefix);
    for (size_t count = random() % 9; count > 0; --count) text += kPieces[random() % std::size(kPieces)];
    return {text.begin(), text.end()};
}

TEST(Url, TheTextOfAValidUrlReadsBackUnchanged)
{
    constexpr std::string_view kPrefixes[] = {"", "ws:", "ws://h/", "ws://[::", "file:", "file:///", "mailto:", "x:"};
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(1);
    // 40000 rounds give each of the eight prefixes 5000 turns.
    for (int round = 0; round < 40000; ++round) {
        const std::vector<char> text = RandomText(random, kPrefixes[round % std::size(kPrefixes)]);
        const std::vector<char> reference = RandomText(random, "");
        const Url base({text.data(), text.size()});
        for (const Url& url : {base, base.Resolve({reference.data(), reference.size()})}) {
            // The text of an invalid URL is hidden, so there is nothing to read back.
            if (!url.is_valid()) continue;
            const Url again(url.spec());
            ASSERT_EQ(again.spec(), url.spec()) << "round " << round;
            ASSERT_EQ(again.host(), url.host()) << url.spec();
            ASSERT_EQ(again.ExtractFileName(), url.ExtractFileName()) << url.spec();
        }
    }
}

TEST(Url, ALongTextIsHandledAndAnOverlongOneRefused)
{
    std::string reference = "\t";
    // 200000 steps down and as many up cancel out, in a reference of 1000001 characters.
    for (std::string_view piece : {"a/", "../"})
        for (int count = 0; count < 200000; ++count) reference += piece;
    const Url base("ws://h/b/");
    EXPECT_EQ(base.Resolve(reference).spec(), base.spec());

    // Nine characters over the limit and otherwise harmless, so only the length can be the reason
    // for the refusal.
    const std::string overlong = base.spec() + std::string(Dash_url_util::kMaxInputLength, 'a');
    EXPECT_TRUE(Url(overlong).is_empty());
    EXPECT_TRUE(base.Resolve(overlong).is_empty());
}

}  // namespace
}  // namespace Dash_url
