// The scheme registry and the dispatch by kind of URL.
#include "url/url_util.h"

#include <algorithm>
#include <string>
#include <vector>

#include "url/url_canon_authority.h"
#include "url/url_canon_relative.h"

namespace Dash_url_util {
namespace {

namespace canon = Dash_url_canon;
namespace parse = Dash_url_parse;

using SchemeList = std::vector<std::string>;
using UrlScratch = canon::RawCanonOutput<canon::kUrlScratchLength>;

// Entries must be in lower case: LowerCaseEqualsASCII folds only the text taken from the URL, so
// an entry with a capital would match nothing.
constexpr std::string_view kStandardURLSchemes[] = {"http", "https", "file", "ftp", "gopher", "ws", "wss"};

SchemeList BuiltInSchemes()
{
    return SchemeList(std::begin(kStandardURLSchemes), std::end(kStandardURLSchemes));
}

// Never destroyed: the host's threads may still be in the engine while its process exits.
SchemeList& Registry()
{
    static SchemeList* const registry = new SchemeList(BuiltInSchemes());
    return *registry;
}

enum class UrlKind { File, Standard, Mailto, Path };

// The order of the tests matters. "file" is in the registry too, so it has to be tested before
// IsStandard or its URLs would be handled as Standard. "mailto" comes after, so adding it with
// AddStandardScheme would turn it into a Standard scheme.
UrlKind KindOf(std::string_view spec, Component scheme)
{
    if (LowerCaseEqualsASCII(scheme.In(spec), kFileScheme)) return UrlKind::File;
    if (IsStandard(spec, scheme)) return UrlKind::Standard;
    return LowerCaseEqualsASCII(scheme.In(spec), kMailtoScheme) ? UrlKind::Mailto : UrlKind::Path;
}

// Gives the text its new scheme and reads it afresh, since that scheme may divide it into other components.
bool ReplaceSchemeFirst(std::string_view spec, const Parsed& parsed, const Replacements& replacements,
                        CharsetConverter* converter, CanonOutput& output, Parsed& outParsed)
{
    using ShortScratch = canon::RawCanonOutput<128>;

    ShortScratch renamed;
    Component scheme;
    canon::CanonicalizeScheme(replacements.sources().scheme, replacements.components().scheme, renamed, scheme);
    const int afterColon = parsed.scheme.is_valid() ? parsed.scheme.end() + 1 : 1;
    renamed.Append(parse::MakeRange(afterColon, static_cast<int>(spec.size())).In(spec));

    // It need not be valid yet: the other replacements may supply what it lacks.
    ShortScratch reread;
    Parsed rereadParsed;
    Canonicalize(renamed.view(), converter, reread, rereadParsed);

    // ReplaceComponents comes back to this function as long as the scheme counts as overridden.
    // The copy drops that override, or the two would call each other without end.
    Replacements others = replacements;
    others.SetScheme({}, {});
    return ReplaceComponents(reread.view(), rereadParsed, others, converter, output, outParsed);
}

}  // namespace

// Calling this is optional, since the first use of Registry() builds the list anyway. A repeated
// call changes nothing: schemes added in between stay.
void Initialize()
{
    Registry();
}

// The name is stored as given, so the caller must lower its case. A duplicate only lengthens the
// search. An empty name is ignored because it would equal an empty scheme and make such a text
// standard.
void AddStandardScheme(std::string_view lowerAsciiScheme)
{
    if (!lowerAsciiScheme.empty()) Registry().emplace_back(lowerAsciiScheme);
}

// Assigns to the list instead of freeing it, so IsStandard keeps working afterwards with the
// built-in names.
void Shutdown()
{
    Registry() = BuiltInSchemes();
}

bool IsStandard(std::string_view spec, Component scheme)
{
    const SchemeList& names = Registry();
    return std::any_of(names.begin(), names.end(),
                       [text = scheme.In(spec)](const std::string& name) { return LowerCaseEqualsASCII(text, name); });
}

bool LowerCaseEqualsASCII(std::string_view text, std::string_view lowerAscii)
{
    // The form with four iterators also compares the lengths. "http" therefore does not match
    // "https", and neither text is read past its end.
    return std::equal(text.begin(), text.end(), lowerAscii.begin(), lowerAscii.end(),
                      [](char c, char expected) { return canon::ToLowerAscii(c) == expected; });
}

bool FindAndCompareScheme(std::string_view spec, std::string_view lowerAsciiScheme, Component& foundScheme)
{
    // Unlike HasScheme, this cuts a long text instead of refusing it, and does not strip
    // whitespace first: the positions in `foundScheme` refer to the caller's own text.
    foundScheme = parse::ExtractScheme(spec.substr(0, kMaxInputLength));
    return foundScheme.is_valid() && LowerCaseEqualsASCII(foundScheme.In(spec), lowerAsciiScheme);
}

bool HasScheme(std::string_view spec)
{
    if (spec.size() > kMaxInputLength) return false;
    UrlScratch scratch;
    const std::string_view text = canon::RemoveURLWhitespace(spec, scratch);
    return canon::IsSchemeText(parse::ExtractScheme(text).In(text));
}

bool Canonicalize(std::string_view spec, CharsetConverter* converter, CanonOutput& output, Parsed& outParsed)
{
    // Cleared before the first refusal, so that a caller who reuses the object does not keep the
    // positions of an earlier URL.
    outParsed = {};
    if (spec.size() > kMaxInputLength) return false;
    // The stripped text may lie in this buffer, so the buffer must live until the canonicaliser
    // has returned. All positions parsed below refer to `text`, not to `spec`.
    UrlScratch scratch;
    const std::string_view text = canon::RemoveURLWhitespace(spec, scratch);
    const Component scheme = parse::ExtractScheme(text);
    if (!scheme.is_valid()) return false;

    switch (KindOf(text, scheme)) {
    case UrlKind::File:
        return canon::CanonicalizeFileURL(text, parse::ParseFileURL(text), converter, output, outParsed);
    case UrlKind::Standard:
        return canon::CanonicalizeStandardURL(text, parse::ParseStandardURL(text), converter, output, outParsed);
    case UrlKind::Mailto:
        return canon::CanonicalizeMailtoURL(text, parse::ParseMailtoURL(text), output, outParsed);
    case UrlKind::Path:
        break;
    }
    return canon::CanonicalizePathURL(text, parse::ParsePathURL(text), output, outParsed);
}

bool ResolveRelative(std::string_view base, const Parsed& baseParsed, std::string_view reference,
                     CharsetConverter* converter, CanonOutput& output, Parsed& outParsed)
{
    if (base.size() > kMaxInputLength || reference.size() > kMaxInputLength) return false;
    UrlScratch scratch;
    const std::string_view text = canon::RemoveURLWhitespace(reference, scratch);
    // The base is not stripped of whitespace as the reference is, because `baseParsed` holds
    // positions in the base exactly as given.
    const UrlKind baseKind = KindOf(base, baseParsed.scheme);
    const bool baseIsFile = baseKind == UrlKind::File;
    const bool isHierarchical = baseIsFile || baseKind == UrlKind::Standard;

    bool isRelative = false;
    Component relativePart;
    if (!canon::IsRelativeURL(base, baseParsed, text, isHierarchical, isRelative, relativePart)) return false;
    if (!isRelative) return Canonicalize(text, converter, output, outParsed);
    return canon::ResolveRelativeURL(base, baseParsed, baseIsFile, text, relativePart, converter, output, outParsed);
}

bool ReplaceComponents(std::string_view spec, const Parsed& parsed, const Replacements& replacements,
                       CharsetConverter* converter, CanonOutput& output, Parsed& outParsed)
{
    // This must precede the dispatch, which goes by the old scheme: a change from "http" to
    // "mailto" would otherwise be handled by the rules for standard URLs.
    if (replacements.IsSchemeOverridden())
        return ReplaceSchemeFirst(spec, parsed, replacements, converter, output, outParsed);

    switch (KindOf(spec, parsed.scheme)) {
    case UrlKind::File:
        return canon::ReplaceFileURL(spec, parsed, replacements, converter, output, outParsed);
    case UrlKind::Standard:
        return canon::ReplaceStandardURL(spec, parsed, replacements, converter, output, outParsed);
    case UrlKind::Mailto:
        return canon::ReplaceMailtoURL(spec, parsed, replacements, output, outParsed);
    case UrlKind::Path:
        break;
    }
    return canon::ReplacePathURL(spec, parsed, replacements, output, outParsed);
}

}  // namespace Dash_url_util
