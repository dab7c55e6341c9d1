// Canonical path, query and fragment ("ref"). Only a path can be invalid, and only by holding a zero byte.
#pragma once

#include <string_view>

#include "url/url_canon_chars.h"
#include "url/url_canon_output.h"

namespace Dash_url_canon {

// Always begins with "/" and has no "." or ".." segments. An empty path writes "/" but is reported as absent.
bool CanonicalizePath(std::string_view spec, Component path, CanonOutput& output, Component& outPath);
// Continues the path that stands in `output` from `pathBegin` on; ".." removes its segments, but nothing before it.
bool CanonicalizePartialPath(std::string_view spec, Component path, int pathBegin, CanonOutput& output);

// `converter` may be null, and is only asked about a query that is not ASCII.
void CanonicalizeQuery(std::string_view spec, Component query, CharsetConverter* converter, CanonOutput& output,
                       Component& outQuery);
void CanonicalizeRef(std::string_view spec, Component ref, CanonOutput& output, Component& outRef);

}  // namespace Dash_url_canon
