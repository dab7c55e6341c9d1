// The URL value, on top of the whole-URL operations of url_util.h.
#include "url/url.h"

#include <algorithm>
#include <utility>

#include "url/url_canon_authority.h"
#include "url/url_canon_ip.h"
#include "url/url_util.h"

namespace Dash_url {

using Dash_url_canon::CanonOutput;
using Dash_url_parse::Component;
using Dash_url_parse::Parsed;

namespace {

// Lets a few characters be escaped without a second allocation.
constexpr size_t kSpareCapacity = 32;

// Never destroyed: the host's threads may still be in the engine while its process exits.
template <typename T>
const T& SharedEmpty()
{
    // The language runs this initialiser once even when several threads arrive together, so they
    // share one object per type.
    static const T* const empty = new T;
    return *empty;
}

}  // namespace

// Lets `write(output, parsed)` put a canonical text straight into a new URL; its answer is that URL's validity.
template <typename Writer>
Url Url::Build(size_t expectedLength, Writer write)
{
    Url url;
    // The cap keeps an overlong input from reserving its full size. A text of 100 characters
    // reserves room for 132, if the cap is not lower.
    url.m_spec.reserve(std::min(expectedLength, Dash_url_util::kMaxInputLength) + kSpareCapacity);
    Dash_url_canon::StdStringCanonOutput output(url.m_spec);
    // The writer fills the text and the component positions together, and the positions are
    // offsets into that text. Text written before a failure stays in the URL, which is then
    // invalid but not empty.
    url.m_isValid = write(output, url.m_parsed);
    output.Complete();
    return url;
}

Url::Url(std::string_view text)
    : Url(Build(text.size(), [text](CanonOutput& output, Parsed& parsed) {
          // A relative reference is no URL of its own, even where a colon makes it look like one.
          return Dash_url_util::HasScheme(text) && Dash_url_util::Canonicalize(text, nullptr, output, parsed);
      }))
{
}

// An empty text makes an invalid URL whatever the caller passes, so a valid URL built here has
// text. The positions must belong to exactly this text.
Url::Url(std::string_view canonicalSpec, const Parsed& parsed, bool isValid)
    : m_spec(canonicalSpec), m_isValid(isValid && !canonicalSpec.empty()), m_parsed(parsed)
{
}

const Url& Url::EmptyUrl()
{
    return SharedEmpty<Url>();
}

void Url::Swap(Url& other) noexcept
{
    m_spec.swap(other.m_spec);
    std::swap(m_isValid, other.m_isValid);
    std::swap(m_parsed, other.m_parsed);
}

const std::string& Url::spec() const
{
    // The answer is a reference, so an invalid URL lends the shared empty string instead of a
    // temporary. Its own text stays in m_spec, where host() and the other readers still use it.
    return m_isValid || m_spec.empty() ? m_spec : SharedEmpty<std::string>();
}

Url Url::Resolve(std::string_view reference) const
{
    return ResolveWithCharsetConverter(reference, nullptr);
}

Url Url::ResolveWithCharsetConverter(std::string_view reference, Dash_url_canon::CharsetConverter* converter) const
{
    if (!m_isValid) return {};
    Url resolved = Build(m_spec.size(), [&](CanonOutput& output, Parsed& parsed) {
        return Dash_url_util::ResolveRelative(m_spec, m_parsed, reference, converter, output, parsed);
    });
    // Drops the text that a failed resolution may have left behind, so the caller gets an empty
    // URL and not just an invalid one.
    if (!resolved.m_isValid) return {};
    return resolved;
}

Url Url::ReplaceComponents(const Dash_url_canon::Replacements& replacements) const
{
    if (!m_isValid) return {};
    return Build(m_spec.size(), [&](CanonOutput& output, Parsed& parsed) {
        return Dash_url_util::ReplaceComponents(m_spec, m_parsed, replacements, nullptr, output, parsed);
    });
}

Url Url::GetOrigin() const
{
    if (!m_isValid || !IsStandard()) return {};
    // Scheme, host and port are not cleared, so they carry over: user@host:8080/a?b#c becomes
    // host:8080/ under the same scheme.
    Dash_url_canon::Replacements cleared;
    cleared.ClearUsername();
    cleared.ClearPassword();
    cleared.ClearPath();
    cleared.ClearQuery();
    cleared.ClearRef();
    return ReplaceComponents(cleared);
}

Url Url::GetWithEmptyPath() const
{
    if (!m_isValid || !IsStandard()) return {};
    if (!m_parsed.path.is_nonempty()) return *this;
    // The positions must fit the shortened text: the path becomes the single "/", and query and
    // fragment would point past the end. User information lies before the path and is kept, unlike
    // in GetOrigin.
    Parsed parsed = m_parsed;
    parsed.path.len = 1;
    parsed.query.reset();
    parsed.ref.reset();
    return Url(m_spec.substr(0, m_parsed.path.begin) + '/', parsed, true);
}

bool Url::IsStandard() const
{
    return Dash_url_util::IsStandard(m_spec, m_parsed.scheme);
}

bool Url::SchemeIs(const char* lowerAsciiScheme) const
{
    if (!m_parsed.scheme.is_nonempty()) return lowerAsciiScheme == nullptr;
    return lowerAsciiScheme && Dash_url_util::LowerCaseEqualsASCII(m_parsed.scheme.In(m_spec), lowerAsciiScheme);
}

int Url::IntPort() const
{
    return Dash_url_parse::ParsePort(m_spec, m_parsed.port);
}

int Url::EffectiveIntPort() const
{
    const int port = IntPort();
    // An invalid port is returned as it is; the default stands in just for a port that is not
    // stated. An https URL without one gives 443.
    if (port != Dash_url_parse::kPortUnspecified || !IsStandard()) return port;
    return Dash_url_canon::DefaultPortForScheme(m_parsed.scheme.In(m_spec));
}

std::string Url::ExtractFileName() const
{
    return ComponentString(Dash_url_parse::ExtractFileName(m_spec, m_parsed.path));
}

std::string Url::PathForRequest() const
{
    if (!m_parsed.path.is_valid()) return {};
    // The fragment begins after its "#", so one less leaves the "#" out too. In "/a?b#c", counted
    // from the path, the fragment begins at 5 and the range ends at 4, which gives "/a?b".
    const int end = m_parsed.ref.is_valid() ? m_parsed.ref.begin - 1 : static_cast<int>(m_spec.size());
    return ComponentString(Dash_url_parse::MakeRange(m_parsed.path.begin, end));
}

std::string Url::HostNoBrackets() const
{
    // For "[::1]" this gives "::1"; a host without brackets comes back whole.
    return std::string(Dash_url_canon::InsideBrackets(m_spec, m_parsed.host).value_or(m_parsed.host.In(m_spec)));
}

bool Url::HostIsIPAddress() const
{
    if (!m_isValid || !has_host()) return false;
    // The address text is thrown away; what counts is the family that the canonicaliser reports in
    // `info`.
    Dash_url_canon::RawCanonOutput<128> unused;
    Dash_url_canon::CanonHostInfo info;
    Dash_url_canon::CanonicalizeIPAddress(m_spec, m_parsed.host, unused, info);
    return info.IsIPAddress();
}

bool Url::DomainIs(std::string_view lowerAsciiDomain) const
{
    std::string_view name = m_parsed.host.In(m_spec);
    if (!m_isValid || name.empty() || lowerAsciiDomain.empty()) return false;
    // A final dot marks a fully qualified name, so "example.com." matches "example.com". If the
    // domain has the dot as well, both keep it.
    if (name.back() == '.' && lowerAsciiDomain.back() != '.') name.remove_suffix(1);
    // Without this check the unsigned subtraction below would wrap around.
    if (name.size() < lowerAsciiDomain.size()) return false;

    const size_t start = name.size() - lowerAsciiDomain.size();
    const bool startsALabel = start == 0 || name[start - 1] == '.' || lowerAsciiDomain.front() == '.';
    return startsALabel && Dash_url_util::LowerCaseEqualsASCII(name.substr(start), lowerAsciiDomain);
}

std::string Url::ComponentString(Component component) const
{
    return std::string(component.In(m_spec));
}

}  // namespace Dash_url
