// One canonicaliser for each kind of URL, and its twin that first replaces some components of a canonical URL.
// Each writes the whole URL even after a bad component, and answers whether all were good.
#pragma once

#include <string_view>

#include "url/url_canon_chars.h"
#include "url/url_canon_output.h"

namespace Dash_url_canon {

inline constexpr std::string_view kFileScheme = "file";
inline constexpr std::string_view kMailtoScheme = "mailto";

// For each component, the text that its range refers to.
struct URLComponentSource {
    URLComponentSource() = default;
    explicit URLComponentSource(std::string_view text)
        : scheme(text), username(text), password(text), host(text), port(text), path(text), query(text), ref(text)
    {
    }

    std::string_view scheme;
    std::string_view username;
    std::string_view password;
    std::string_view host;
    std::string_view port;
    std::string_view path;
    std::string_view query;
    std::string_view ref;
};

// Components to put in the place of a URL's own. The texts are borrowed; one whose data is null replaces nothing.
class Replacements {
public:
    using Text = std::string_view;

    void SetScheme(Text text, Component range) { Set(m_sources.scheme, m_ranges.scheme, text, range); }
    void SetUsername(Text text, Component range) { Set(m_sources.username, m_ranges.username, text, range); }
    void SetPassword(Text text, Component range) { Set(m_sources.password, m_ranges.password, text, range); }
    void SetHost(Text text, Component range) { Set(m_sources.host, m_ranges.host, text, range); }
    void SetPort(Text text, Component range) { Set(m_sources.port, m_ranges.port, text, range); }
    void SetPath(Text text, Component range) { Set(m_sources.path, m_ranges.path, text, range); }
    void SetQuery(Text text, Component range) { Set(m_sources.query, m_ranges.query, text, range); }
    void SetRef(Text text, Component range) { Set(m_sources.ref, m_ranges.ref, text, range); }

    void ClearUsername() { SetUsername(Placeholder(), {}); }
    void ClearPassword() { SetPassword(Placeholder(), {}); }
    void ClearPath() { SetPath(Placeholder(), {}); }
    void ClearQuery() { SetQuery(Placeholder(), {}); }
    void ClearRef() { SetRef(Placeholder(), {}); }

    bool IsSchemeOverridden() const { return m_sources.scheme.data() != nullptr; }
    const URLComponentSource& sources() const { return m_sources; }
    const Parsed& components() const { return m_ranges; }

private:
    // Empty but not null, so that a cleared component counts as replaced.
    static Text Placeholder() { return ""; }

    static void Set(Text& textSlot, Component& rangeSlot, Text text, Component range)
    {
        textSlot = text;
        rangeSlot = range;
    }

    URLComponentSource m_sources;
    Parsed m_ranges;
};

bool CanonicalizeStandardURL(std::string_view spec, const Parsed& parsed, CharsetConverter* queryConverter,
                             CanonOutput& output, Parsed& outParsed);
bool CanonicalizeFileURL(std::string_view spec, const Parsed& parsed, CharsetConverter* queryConverter,
                         CanonOutput& output, Parsed& outParsed);
bool CanonicalizePathURL(std::string_view spec, const Parsed& parsed, CanonOutput& output, Parsed& outParsed);
bool CanonicalizeMailtoURL(std::string_view spec, const Parsed& parsed, CanonOutput& output, Parsed& outParsed);

bool ReplaceStandardURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                        CharsetConverter* queryConverter, CanonOutput& output, Parsed& outParsed);
bool ReplaceFileURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                    CharsetConverter* queryConverter, CanonOutput& output, Parsed& outParsed);
bool ReplacePathURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                    CanonOutput& output, Parsed& outParsed);
bool ReplaceMailtoURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                      CanonOutput& output, Parsed& outParsed);

// Like CanonicalizePath, but the "/" written for an empty path is reported as the path.
bool FileCanonicalizePath(std::string_view spec, Component path, CanonOutput& output, Component& outPath);

// Leaves one slash at the start of `path`, which ends the output. A file URL without a host needs this: dot segments
// can leave it the path "//a", and "file:////a" reads back as "file:///a".
void CollapseLeadingSlashes(CanonOutput& output, Component& path);

}  // namespace Dash_url_canon
