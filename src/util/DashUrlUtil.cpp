// URL helpers for plain texts, on top of the URL library.
#include "util/DashUrlUtil.h"

#include <string_view>

#include "url/url.h"
#include "url/url_canon_chars.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// RFC 3986, 2.3.
bool IsUnreserved(char c)
{
    const char lower = Dash_url_canon::ToLowerAscii(c);
    return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string UrlResolve(const std::string& base, const std::string& reference)
{
    const Dash_url::Url resolved = Dash_url::Url(base).Resolve(reference);
    // Failure is not thrown: the caller gets an empty spec() and has to test for it.
    if (resolved.is_empty())
        DASH_LOG("url resolve error [%s] [%s]", MaskSecrets(base).c_str(), MaskSecrets(reference).c_str());
    return resolved.spec();
}

std::string urlEncode(const std::string& text)
{
    std::string encoded;
    Dash_url_canon::StdStringCanonOutput output(encoded);
    // The loop sees bytes, so a two-byte UTF-8 letter fails IsUnreserved twice and becomes two
    // escapes.
    for (char c : text) {
        if (IsUnreserved(c))
            output.push_back(c);
        else
            Dash_url_canon::AppendEscapedChar(c, output);
    }
    // The output may hold the string longer than what was written; Complete() cuts it to size, so
    // it must precede the return.
    output.Complete();
    return encoded;
}

bool isRelative(const std::string& text)
{
    constexpr std::string_view kSchemeChars = "abcdefghijklmnopqrstuvwxyz0123456789+-_.";
    const size_t end = text.find_first_not_of(kSchemeChars);
    const bool hasScheme = end != std::string::npos && text[end] == ':' && text[0] >= 'a' && text[0] <= 'z';
    return !hasScheme;
}

bool MayNameForHost(const std::string& url, const std::string& manifestUrl)
{
    const Dash_url::Url named(url);
    if (!named.is_valid()) return false;
    if (named.SchemeIs("http") || named.SchemeIs("https")) return true;
    return named.SchemeIs("file") && Dash_url::Url(manifestUrl).SchemeIs("file");
}

}  // namespace Dashcommon
