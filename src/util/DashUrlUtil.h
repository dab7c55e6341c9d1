// Resolving, encoding and classifying URL texts, for callers that have no use for a Dash_url::Url.
#pragma once

#include <string>

namespace Dashcommon {

// The canonical absolute URL that `reference` names from `base`. Empty, and logged, when there is none.
std::string UrlResolve(const std::string& base, const std::string& reference);

// Percent-encodes every byte but ASCII letters, digits and "-_.~".
std::string urlEncode(const std::string& text);

// False only for a text that begins with a lower-case scheme and its colon.
bool isRelative(const std::string& text);

// Whether a URL that a manifest names may go to the host, which may open it: http and https, and a file only from a
// manifest that is a local file itself, so that a remote manifest names nothing on the device.
bool MayNameForHost(const std::string& url, const std::string& manifestUrl);

}  // namespace Dashcommon
