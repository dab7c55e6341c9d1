// The operations on whole URLs, which choose parser and canonicaliser by scheme, and the registry of the "standard"
// schemes: those whose URLs have an authority and a hierarchical path.
#pragma once

#include <cstddef>
#include <string_view>

#include "url/url_canon_whole.h"
#include "url/url_parse.h"

namespace Dash_url_util {

using Dash_url_canon::CanonOutput;
using Dash_url_canon::CharsetConverter;
using Dash_url_canon::kFileScheme;
using Dash_url_canon::kMailtoScheme;
using Dash_url_canon::Replacements;
using Dash_url_parse::Component;
using Dash_url_parse::Parsed;

// A longer text is refused. Escaping makes at most nine characters of one, so below this every position fits an int
// and no output has to drop a character.
constexpr size_t kMaxInputLength = 32 * 1024 * 1024;

// The registry builds itself on first use, on any thread. It has no lock: it may be added to, or put back to the
// built-in schemes by Shutdown, only while no other thread handles a URL.
void Initialize();
void AddStandardScheme(std::string_view lowerAsciiScheme);
void Shutdown();
bool IsStandard(std::string_view spec, Component scheme);

bool LowerCaseEqualsASCII(std::string_view text, std::string_view lowerAscii);
// Whether the text has that scheme; `foundScheme` is the one it has, if any.
bool FindAndCompareScheme(std::string_view spec, std::string_view lowerAsciiScheme, Component& foundScheme);

// Whether the text begins with a scheme as resolution recognises one. A text without one is a relative reference,
// whatever colons it holds.
bool HasScheme(std::string_view spec);

// These write a canonical URL to an empty output and answer whether it is valid. `converter` may be null.
// A text without a scheme writes nothing.
bool Canonicalize(std::string_view spec, CharsetConverter* converter, CanonOutput& output, Parsed& outParsed);
bool ResolveRelative(std::string_view base, const Parsed& baseParsed, std::string_view reference,
                     CharsetConverter* converter, CanonOutput& output, Parsed& outParsed);
bool ReplaceComponents(std::string_view spec, const Parsed& parsed, const Replacements& replacements,
                       CharsetConverter* converter, CanonOutput& output, Parsed& outParsed);

}  // namespace Dash_url_util
