// Resolves a reference against a canonical base URL.
#pragma once

#include <string_view>

#include "url/url_canon_chars.h"
#include "url/url_canon_output.h"

namespace Dash_url_canon {

// False if the reference cannot be used with this base. Otherwise `isRelative` tells whether it needs the base at all,
// and if so `relativePart` is what to hand to ResolveRelativeURL.
bool IsRelativeURL(std::string_view base, const Parsed& baseParsed, std::string_view reference, bool isBaseHierarchical,
                   bool& isRelative, Component& relativePart);

// Writes the absolute URL to an empty output and answers whether it is valid.
bool ResolveRelativeURL(std::string_view base, const Parsed& baseParsed, bool baseIsFile, std::string_view reference,
                        Component relativePart, CharsetConverter* queryConverter, CanonOutput& output,
                        Parsed& outParsed);

}  // namespace Dash_url_canon
