// Canonical scheme, user information, host and port.
//
// Like all canonicalisers, these append one component of `spec` to `output` with its delimiters, say in their last
// argument where it landed, and answer whether it is valid. What is invalid is written too, escaped.
#pragma once

#include <string_view>

#include "url/url_canon_ip.h"
#include "url/url_canon_output.h"

namespace Dash_url_canon {

// The character in lower case, or 0 if no scheme may hold it.
char CanonicalSchemeChar(char c);
// Whether a text before a colon names a scheme: a letter, then letters, digits, "+", "-" or ".". Construction and
// resolution both go by this, so that a text is absolute to the one exactly when it is to the other.
bool IsSchemeText(std::string_view text);
bool CanonicalizeScheme(std::string_view spec, Component scheme, CanonOutput& output, Component& outScheme);

// Never fails. Writes nothing, not even the "@", when both parts are empty.
bool CanonicalizeUserInfo(std::string_view usernameSource, Component username, std::string_view passwordSource,
                          Component password, CanonOutput& output, Component& outUsername, Component& outPassword);

// An empty host is valid here; whether a URL may lack one depends on its kind.
bool CanonicalizeHost(std::string_view spec, Component host, CanonOutput& output, Component& outHost);
CanonHostInfo CanonicalizeHostVerbose(std::string_view spec, Component host, CanonOutput& output);

// Takes a canonical scheme; kPortUnspecified if it has no default.
int DefaultPortForScheme(std::string_view scheme);
// The default port is left out.
bool CanonicalizePort(std::string_view spec, Component port, int defaultPort, CanonOutput& output, Component& outPort);

}  // namespace Dash_url_canon
