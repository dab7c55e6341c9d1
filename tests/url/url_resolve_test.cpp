// Resolving references against a base.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "url/url.h"
#include "url/url_canon_chars.h"

namespace Dash_url {
namespace {

// Resolves tables of references against one base each and compares the canonical text of the
// results. ExpectResolutions does the work for all tests but the last, which needs a converter of
// its own. A reference either takes over parts of the base, replaces it because it has a scheme of
// its own, or cannot be resolved; the last outcome is expected as kUnresolvable and must be an
// empty Url, not merely an invalid one.
constexpr const char* kUnresolvable = "";

// Parses the base anew for each row, so no result can depend on the row before it.
void ExpectResolutions(const char* base, std::initializer_list<std::pair<const char*, std::string_view>> cases)
{
    for (const auto& [reference, expected] : cases) {
        const Url resolved = Url(base).Resolve(reference);
        EXPECT_EQ(resolved.spec(), expected) << reference;
        // spec() is also empty for a URL that was parsed but is invalid, so the text alone could
        // not tell that apart from a refused reference.
        EXPECT_EQ(resolved.is_empty(), expected.empty()) << reference;
    }
}

// RFC 3986, 5.4. "//g" gains the "/" of a canonical URL, and "http:g" has the answer for backward compatibility.
TEST(UrlResolution, TheExamplesOfRfc3986)
{
    // A relative path replaces what follows the last slash of the base path, here "d;p", and takes
    // the base's query away with it; "?y" replaces only the query, and "#s" keeps both. Surplus
    // ".." segments stop at the root, so "../../../../g" is still "/g". A ";" has no special role:
    // "g;x=1" is one segment, which the ".." in "g;x=1/../y" removes whole. Dots within a query or
    // fragment are left alone.
    ExpectResolutions("http://a/b/c/d;p?q", {
                                                {"g:h", "g:h"},
                                                {"g", "http://a/b/c/g"},
                                                {"./g", "http://a/b/c/g"},
                                                {"g/", "http://a/b/c/g/"},
                                                {"/g", "http://a/g"},
                                                {"//g", "http://g/"},
                                                {"?y", "http://a/b/c/d;p?y"},
                                                {"g?y", "http://a/b/c/g?y"},
                                                {"#s", "http://a/b/c/d;p?q#s"},
                                                {"g#s", "http://a/b/c/g#s"},
                                                {"g?y#s", "http://a/b/c/g?y#s"},
                                                {";x", "http://a/b/c/;x"},
                                                {"g;x", "http://a/b/c/g;x"},
                                                {"g;x?y#s", "http://a/b/c/g;x?y#s"},
                                                {"", "http://a/b/c/d;p?q"},
                                                {".", "http://a/b/c/"},
                                                {"./", "http://a/b/c/"},
                                                {"..", "http://a/b/"},
                                                {"../", "http://a/b/"},
                                                {"../g", "http://a/b/g"},
                                                {"../..", "http://a/"},
                                                {"../../", "http://a/"},
                                                {"../../g", "http://a/g"},
                                                {"../../../g", "http://a/g"},
                                                {"../../../../g", "http://a/g"},
                                                {"/./g", "http://a/g"},
                                                {"/../g", "http://a/g"},
                                                {"g.", "http://a/b/c/g."},
                                                {".g", "http://a/b/c/.g"},
                                                {"g..", "http://a/b/c/g.."},
                                                {"..g", "http://a/b/c/..g"},
                                                {"./../g", "http://a/b/g"},
                                                {"./g/.", "http://a/b/c/g/"},
                                                {"g/./h", "http://a/b/c/g/h"},
                                                {"g/../h", "http://a/b/c/h"},
                                                {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
                                                {"g;x=1/../y", "http://a/b/c/y"},
                                                {"g?y/./x", "http://a/b/c/g?y/./x"},
                                                {"g?y/../x", "http://a/b/c/g?y/../x"},
                                                {"g#s/./x", "http://a/b/c/g#s/./x"},
                                                {"g#s/../x", "http://a/b/c/g#s/../x"},
                                                {"http:g", "http://a/b/c/g"},
                                            });
}

TEST(UrlResolution, ReferencesAsManifestsWriteThem)
{
    // Whitespace at the ends and the inner tab are dropped, while the inner space is escaped. The
    // base's fragment is not inherited, and "//G:80/p" takes neither its user information nor its
    // port. "ws:d" has the base's scheme and counts as relative; "WSS:g" does not and stands
    // alone. A colon marks a scheme only after characters a scheme may hold and a first one that
    // is no digit, so "seg:1.m4s" is absolute but "seg/x:1.m4s" and "12:00/" are relative.
    // References that lead to an invalid URL, such as "d%00", come back empty.
    ExpectResolutions("ws://u:p@h:81/a/b/c.m4s?x=1#f", {
                                                           {"\n  d 1\t.m4s\n", "ws://u:p@h:81/a/b/d%201.m4s"},
                                                           {"  ", "ws://u:p@h:81/a/b/c.m4s?x=1"},
                                                           {"../../../../d", "ws://u:p@h:81/d"},
                                                           {"./", "ws://u:p@h:81/a/b/"},
                                                           {"ws:d", "ws://u:p@h:81/a/b/d"},
                                                           {"#g", "ws://u:p@h:81/a/b/c.m4s?x=1#g"},
                                                           {"?", "ws://u:p@h:81/a/b/c.m4s?"},
                                                           {"\\d", "ws://u:p@h:81/d"},
                                                           {"  //G:80/p", "ws://g/p"},
                                                           {"WS:/d", "ws://u:p@h:81/d"},
                                                           {"ws://g/", "ws://g/"},
                                                           {"WSS:g", "wss://g/"},
                                                           {"seg:1.m4s", "seg:1.m4s"},
                                                           {"seg/x:1.m4s", "ws://u:p@h:81/a/b/seg/x:1.m4s"},
                                                           {":1.m4s", "ws://u:p@h:81/a/b/:1.m4s"},
                                                           {"12:00/", "ws://u:p@h:81/a/b/12:00/"},
                                                           {"1ws://g/", "ws://u:p@h:81/a/b/1ws://g/"},
                                                           {"d%00", kUnresolvable},
                                                           {"//", kUnresolvable},
                                                           {"ws://g:x/", kUnresolvable},
                                                       });
}

TEST(UrlResolution, FileBase)
{
    // Exactly two slashes introduce a server, three begin a path without one. A file URL has no
    // port, so "//srv:80/x" is refused.
    ExpectResolutions("file:///a/b", {
                                         {"c", "file:///a/c"},
                                         {"..//c", "file:///c"},
                                         {"///c", "file:///c"},
                                         {"///c/d:e", "file:///c/d:e"},
                                         {"//", "file:///"},
                                         {"//srv/x", "file://srv/x"},
                                         {"//srv:80/x", kUnresolvable},
                                     });
    ExpectResolutions("file://srv/a", {{"/b", "file://srv/b"}, {"/", "file:///"}});
}

TEST(UrlResolution, BasesWithoutAHierarchy)
{
    // With no hierarchy to build on, only the empty reference and those with their own scheme
    // resolve. "y/:z" has a colon, but the slash before it rules out a scheme, so it is relative
    // and fails.
    ExpectResolutions("data:text/plain,x", {{"y", kUnresolvable},
                                            {"y/:z", kUnresolvable},
                                            {"", "data:text/plain,x"},
                                            {"data:y", "data:y"},
                                            {"ws:h", "ws://h/"}});
    ExpectResolutions("about:", {{"", kUnresolvable}});
    // An invalid base refuses even a reference that is absolute and would not need it.
    ExpectResolutions("ws://", {{"ws://h/", kUnresolvable}});
}

TEST(UrlResolution, OnlyAQueryBeyondAsciiGoesThroughTheConverter)
{
    // A converter whose work can be recognised: the "=" it writes first shows that it was called,
    // even if the text after it were the same.
    struct LowBytes : Dash_url_canon::CharsetConverter {
        void Convert(std::u16string_view text, Dash_url_canon::CanonOutput& output) override
        {
            output.push_back('=');
            // The cast keeps the low eight bits, so U+FFFD, which stands for a byte that is not
            // valid UTF-8, becomes 0xFD and is then escaped as "%FD".
            for (char16_t unit : text) output.push_back(static_cast<char>(unit));
        }
    } converter;
    const Url base("ws://h/");
    // No "=" in the result: a query of ASCII characters alone bypasses the converter.
    EXPECT_EQ(base.ResolveWithCharsetConverter("?a", &converter).spec(), "ws://h/?a");
    EXPECT_EQ(base.ResolveWithCharsetConverter("?a\xE9", &converter).spec(), "ws://h/?=%FD%FD");
}

}  // namespace
}  // namespace Dash_url
