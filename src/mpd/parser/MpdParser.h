// From manifest text to the presentation model. The parser keeps no state, so engines may parse at the same time.
//
// Besides malformed text, it refuses a document that would take far more memory or time than its length explains.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mpd/model/MpdContainer.h"

namespace mpdparser {

// Fills a fresh container, whose m_codecInfo is already set, from the text fetched from `mpdUrl`. Post-processing is
// the caller's next step. On false the container holds whatever was read before the failure.
bool mpdparser_parse_mpdstr(MpdContainer& mpd, const std::string& mpdUrl, const std::string& mpdText);

// Appends the top-level elements of a fetched xlink document, read as if they stood where the link does. Links inside
// it are not followed. False also when the link is of the other level; `out` then keeps what was read so far.
bool mpdparser_parse_xlink(const std::string& document, const ExternalXlink& xlink,
                           std::vector<std::shared_ptr<Period>>& out, dashengine::CDashCodecInfo* codecInfo);
bool mpdparser_parse_xlink(const std::string& document, const ExternalXlink& xlink,
                           std::vector<std::shared_ptr<AdaptationSet>>& out, dashengine::CDashCodecInfo* codecInfo);

}  // namespace mpdparser
