// How texts are divided into components.
#include "url/url_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace Dash_url_parse {
namespace {

std::string Show(std::string_view text, Component component)
{
    return component.is_valid() ? std::string(component.In(text)) : "-";
}

TEST(UrlParse, EachKindOfUrlIsDividedByItsOwnRules)
{
    // The last "@" ends the user information, so "u@v" is a user name. Slashes of either kind and
    // in any number may precede the host, and a ";" ends it. The fragment is split off before the
    // query, which leaves the "?" of "#?" inside the fragment. A colon within brackets begins no
    // port.
    const struct {
        Parsed (*parse)(std::string_view);
        const char* text;
        const char* components;  // scheme|username|password|host|port|path|query|ref, "-" where absent
    } cases[] = {
        {ParseStandardURL, "  ws://u:p@h:1/a?q#r  ", "ws|u|p|h|1|/a|q|r"},
        {ParseStandardURL, "   ", "-|-|-|-|-|-|-|-"},
        {ParseStandardURL, "h/p", "-|-|-|h|-|/p|-|-"},
        {ParseStandardURL, "ws:h/p", "ws|-|-|h|-|/p|-|-"},
        {ParseStandardURL, "ws:/\\//h;p", "ws|-|-|h|-|;p|-|-"},
        {ParseStandardURL, "ws://u@v:p:q@h", "ws|u@v|p:q|h|-|-|-|-"},
        {ParseStandardURL, "ws://u:p:q@h", "ws|u|p:q|h|-|-|-|-"},
        {ParseStandardURL, "ws://@h:", "ws||-|h||-|-|-"},
        {ParseStandardURL, "ws://:80", "ws|-|-|-|80|-|-|-"},
        {ParseStandardURL, "ws://[::1]:80", "ws|-|-|[::1]|80|-|-|-"},
        {ParseStandardURL, "ws://[::1", "ws|-|-|[::1|-|-|-|-"},
        {ParseStandardURL, "ws://h?x#y?z#", "ws|-|-|h|-|-|x|y?z#"},
        {ParseStandardURL, "ws://h/#?", "ws|-|-|h|-|/|-|?"},
        {ParseFileURL, "file://server", "file|-|-|server|-|-|-|-"},
        {ParseFileURL, " file:////a?b#c", "file|-|-|-|-|/a|b|c"},
        {ParseFileURL, "file:/tmp/a", "file|-|-|-|-|/tmp/a|-|-"},
        {ParseFileURL, "file:tmp/a", "file|-|-|-|-|tmp/a|-|-"},
        {ParseFileURL, "file:", "file|-|-|-|-|-|-|-"},
        {ParseMailtoURL, "mailto:a?subject=x#y", "mailto|-|-|-|-|a|subject=x#y|-"},
        {ParseMailtoURL, "mailto:?", "mailto|-|-|-|-|-||-"},
        {ParsePathURL, " a/b:c?d#e ", "a/b|-|-|-|-|c?d#e|-|-"},
        {ParsePathURL, ":", "|-|-|-|-|-|-|-"},
    };
    for (const auto& [parse, text, components] : cases) {
        const Parsed p = parse(text);
        std::string shown = Show(text, p.scheme);
        for (Component c : {p.username, p.password, p.host, p.port, p.path, p.query, p.ref})
            shown += '|' + Show(text, c);
        EXPECT_EQ(shown, components) << text;
    }
}

TEST(UrlParse, APortIsADecimalNumberOfSixteenBits)
{
    // 4294967376 is 2^32 + 80 and would pass for port 80 if the sum wrapped around.
    const std::pair<std::string, int> cases[] = {
        {"", kPortUnspecified},       {"0000", 0},          {"000000080", 80},    {"65535", 65535},
        {"65536", kPortInvalid},      {"8a", kPortInvalid}, {"-1", kPortInvalid}, {"+1", kPortInvalid},
        {"4294967376", kPortInvalid},
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(ParsePort(text, TrimURL(text)), port) << text;
}

TEST(UrlParse, TheFileNameIsTheLastSegmentWithoutItsParameter)
{
    // Only the last ";" cuts, so "b;c;d" gives "b;c", and one at the very start does not cut. A
    // path that ends in a slash has an empty name; an empty path has none.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.mp4;type=x", "b.mp4"}, {"/a\\b;c;d", "b;c"}, {"/a/", ""}, {";a", ";a"}, {"", "-"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(Show(path, ExtractFileName(path, TrimURL(path))), name) << path;
}

TEST(UrlParse, AQueryIsTakenApartPairByPair)
{
    const std::string_view text = "a=1=2&&b&=c&";
    Component query = TrimURL(text);
    Component key;
    Component value;
    std::string pairs;
    // Each call moves `query` past the pair it returns, until nothing is left. The first "="
    // divides a pair, "&&" yields an empty pair, and the final "&" yields none.
    while (ExtractQueryKeyValue(text, query, key, value))
        pairs += '(' + Show(text, key) + ',' + Show(text, value) + ')';
    EXPECT_EQ(pairs, "(a,1=2)(,)(b,)(,c)");
}

TEST(UrlParse, AnAbsentComponentWouldStartWhereTheNextOneDoes)
{
    using Type = Parsed::ComponentType;
    const struct {
        const char* text;
        Type type;
        int withDelimiter;
        int without;
    } cases[] = {
        {" ws://u:p@h:1/a?q#r", Type::Scheme, 1, 1},
        {"ws://u:p@h:1/a?q#r", Type::Password, 7, 7},
        {"ws://u:p@h:1/a?q#r", Type::Port, 10, 11},
        {"ws://u:p@h:1/a?q#r", Type::Query, 14, 15},
        {"ws://u:p@h:1/a?q#r", Type::Ref, 16, 17},
        {"ws://h/a#r", Type::Username, 5, 5},
        {"ws://h/a#r", Type::Query, 8, 8},
        {"ws://u@", Type::Host, 7, 7},
        {"ws:", Type::Path, 3, 3},
    };
    for (const auto& [text, type, withDelimiter, without] : cases) {
        const Parsed parsed = ParseStandardURL(text);
        EXPECT_EQ(parsed.CountCharactersBefore(type, true), withDelimiter) << text;
        EXPECT_EQ(parsed.CountCharactersBefore(type, false), without) << text;
        // The length runs from the start of the text, so a leading space counts.
        EXPECT_EQ(parsed.Length(), static_cast<int>(std::string_view(text).size())) << text;
    }
}

}  // namespace
}  // namespace Dash_url_parse
