// A URL as a value: canonicalised once, when it is made, and only read afterwards.
// There is no Unicode or IDN support: a host that is not ASCII makes a URL invalid.
#pragma once

#include <string>
#include <string_view>

#include "url/url_parse.h"

namespace Dash_url_canon {
class CharsetConverter;
class Replacements;
}  // namespace Dash_url_canon

namespace Dash_url {

class Url {
public:
    Url() = default;
    // A text without a scheme (a letter, then scheme characters, then a colon) gives the empty URL; one with a scheme
    // and a bad rest an invalid URL that is not empty.
    explicit Url(std::string_view text);
    // Takes a text that is canonical already, unchecked.
    Url(std::string_view canonicalSpec, const Dash_url_parse::Parsed& parsed, bool isValid);

    static const Url& EmptyUrl();
    void Swap(Url& other) noexcept;

    // The canonical text; empty for an invalid URL, so that a half-understood one is never requested.
    const std::string& spec() const;
    bool is_valid() const { return m_isValid; }
    bool is_empty() const { return m_spec.empty(); }

    // These answer for an invalid URL too. An IPv6 host keeps its brackets.
    bool has_scheme() const { return m_parsed.scheme.is_valid(); }
    bool has_host() const { return m_parsed.host.is_nonempty(); }
    std::string host() const { return ComponentString(m_parsed.host); }

    // The empty URL when this one is invalid or the reference leads to no valid URL.
    Url Resolve(std::string_view reference) const;
    Url ResolveWithCharsetConverter(std::string_view reference, Dash_url_canon::CharsetConverter* converter) const;

    // The empty URL when this one is invalid; the result may be invalid without being empty.
    Url ReplaceComponents(const Dash_url_canon::Replacements& replacements) const;

    // Both end in the path "/", and are empty unless this URL is valid and standard. An origin has no user information.
    Url GetOrigin() const;
    Url GetWithEmptyPath() const;

    bool IsStandard() const;
    // A null argument asks whether there is no scheme.
    bool SchemeIs(const char* lowerAsciiScheme) const;

    // A port number, Dash_url_parse::kPortUnspecified or kPortInvalid. The effective port may be the scheme's default.
    int IntPort() const;
    int EffectiveIntPort() const;

    std::string ExtractFileName() const;
    // Path and query, as an HTTP request line takes them.
    std::string PathForRequest() const;
    std::string HostNoBrackets() const;
    bool HostIsIPAddress() const;
    // Whether the host is that domain or lies below it.
    bool DomainIs(std::string_view lowerAsciiDomain) const;

private:
    template <typename Writer>
    static Url Build(size_t expectedLength, Writer write);

    std::string ComponentString(Dash_url_parse::Component component) const;

    std::string m_spec;
    bool m_isValid = false;
    Dash_url_parse::Parsed m_parsed;
};

}  // namespace Dash_url
