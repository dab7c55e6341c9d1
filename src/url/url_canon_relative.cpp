// A reference takes from its base the scheme, or also the authority, or also the directory, path and query.
#include "url/url_canon_relative.h"

#include <algorithm>

#include "url/url_canon_authority.h"
#include "url/url_canon_path.h"
#include "url/url_canon_whole.h"

namespace Dash_url_canon {
namespace {

using Dash_url_parse::CountConsecutiveSlashes;

constexpr int kSlashesBeforeAuthority = 2;

bool IsSameScheme(std::string_view scheme, std::string_view canonical)
{
    return std::equal(scheme.begin(), scheme.end(), canonical.begin(), canonical.end(),
                      [](char c, char expected) { return CanonicalSchemeChar(c) == expected; });
}

// One resolution. What it keeps of the base lands at the same positions, so the base's components stay true.
struct Resolution {
    std::string_view base;
    const Parsed& baseParsed;
    bool baseIsFile;
    std::string_view reference;
    Component relativePart;
    CharsetConverter* queryConverter;
    CanonOutput& output;
    Parsed& out;

    bool Run()
    {
        out = baseParsed;
        if (!baseParsed.path.is_nonempty()) {
            CopyBaseUpTo(baseParsed.Length());
            return false;
        }
        if (!relativePart.is_nonempty()) return KeepAllButRef();

        const int slashes = CountConsecutiveSlashes(reference, relativePart);
        if (baseIsFile && (slashes > kSlashesBeforeAuthority || slashes == relativePart.len)) return ResolveLocalFile();
        return slashes >= kSlashesBeforeAuthority ? KeepScheme() : KeepAuthority();
    }

    void CopyBaseUpTo(int end) { output.Append(base.substr(0, end)); }

    bool KeepAllButRef()
    {
        CopyBaseUpTo(baseParsed.CountCharactersBefore(Parsed::ComponentType::Ref, true));
        out.ref.reset();
        return true;
    }

    bool ResolveLocalFile()
    {
        // No scheme is looked for: a colon in "///a/b:c" belongs to the path.
        Parsed parts;
        Dash_url_parse::ParseFileAfterScheme(reference, relativePart, parts);
        return CanonicalizeFileURL(reference, parts, queryConverter, output, out);
    }

    bool KeepScheme()
    {
        Parsed parts;
        Dash_url_parse::ParseAfterScheme(reference, relativePart, parts);
        Replacements replacements;
        replacements.SetUsername(reference, parts.username);
        replacements.SetPassword(reference, parts.password);
        replacements.SetHost(reference, parts.host);
        replacements.SetPort(reference, parts.port);
        replacements.SetPath(reference, parts.path);
        replacements.SetQuery(reference, parts.query);
        replacements.SetRef(reference, parts.ref);
        const bool valid = ReplaceStandardURL(base, baseParsed, replacements, queryConverter, output, out);
        // A file URL has no user or port; read again, they would be taken for part of its host.
        return valid && !(baseIsFile && (out.username.is_valid() || out.port.is_valid()));
    }

    bool KeepAuthority()
    {
        Parsed parts;
        Dash_url_parse::ParsePathInternal(reference, relativePart, parts);
        const bool keepsPath = !parts.path.is_nonempty();
        const bool keepsQuery = keepsPath && !parts.query.is_valid() && baseParsed.query.is_valid();

        bool valid = true;
        if (keepsPath)
            CopyBaseUpTo(keepsQuery ? baseParsed.query.end() : baseParsed.path.end());
        else
            valid = WriteUpToEndOfPath(parts.path);
        if (!keepsQuery) CanonicalizeQuery(reference, parts.query, queryConverter, output, out.query);
        CanonicalizeRef(reference, parts.ref, output, out.ref);
        return valid;
    }

    bool WriteUpToEndOfPath(Component path)
    {
        CopyBaseUpTo(baseParsed.path.begin);
        const int pathBegin = output.length();
        if (CountConsecutiveSlashes(reference, path) == 0) output.Append(BaseDirectory());
        const bool valid = CanonicalizePartialPath(reference, path, pathBegin, output);
        out.path = output.Since(pathBegin);
        if (baseIsFile && !out.host.is_nonempty()) CollapseLeadingSlashes(output, out.path);
        return valid;
    }

    std::string_view BaseDirectory() const
    {
        const std::string_view path = baseParsed.path.In(base);
        const size_t lastSlash = path.rfind('/');
        return lastSlash == std::string_view::npos ? std::string_view() : path.substr(0, lastSlash + 1);
    }
};

}  // namespace

bool IsRelativeURL(std::string_view base, const Parsed& baseParsed, std::string_view reference, bool isBaseHierarchical,
                   bool& isRelative, Component& relativePart)
{
    const Component trimmed = Dash_url_parse::TrimURL(reference);
    const Component scheme = Dash_url_parse::ExtractScheme(reference);
    isRelative = false;
    if (!IsSchemeText(scheme.In(reference))) {
        // Any colon is then part of a name, as in "seg/01:02.m4s" or "12:00/".
        if (trimmed.is_nonempty() && !isBaseHierarchical) return false;
        isRelative = true;
        relativePart = trimmed;
    } else if (isBaseHierarchical && IsSameScheme(scheme.In(reference), baseParsed.scheme.In(base))) {
        // "http:a" may repeat the base's scheme and still be relative (RFC 3986, 5.2.2).
        const Component afterScheme = Dash_url_parse::MakeRange(scheme.end() + 1, trimmed.end());
        isRelative = CountConsecutiveSlashes(reference, afterScheme) < kSlashesBeforeAuthority;
        if (isRelative) relativePart = afterScheme;
    }
    return true;
}

bool ResolveRelativeURL(std::string_view base, const Parsed& baseParsed, bool baseIsFile, std::string_view reference,
                        Component relativePart, CharsetConverter* queryConverter, CanonOutput& output,
                        Parsed& outParsed)
{
    return Resolution{base, baseParsed, baseIsFile, reference, relativePart, queryConverter, output, outParsed}.Run();
}

}  // namespace Dash_url_canon
