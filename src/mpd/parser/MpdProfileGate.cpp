// The profile identifiers that the engine turns down. A list that holds one of them among others passes.
#include <algorithm>
#include <iterator>

#include "mpd/parser/MpdReaders.h"

namespace mpdparser {
namespace {

constexpr std::string_view kDashIfAvc264 = "http://dashif.org/guidelines/dash264";
constexpr std::string_view kHbbtvLive2013 = "urn:hbbtv:dash:profile:isoff-live:2013";

// The two tables differ on purpose of level: the plain dvb-dash:2015 identifier is refused on the
// MPD but passes on a set or Representation, while isoff-ext-live:2015 is refused below and passes
// on the MPD. An identifier meant for both levels has to stand in both.
constexpr std::string_view kRefusedForMpd[] = {kDashIfAvc264, kHbbtvLive2013, "urn:dvb:dash:profile:dvb-dash:2015"};
constexpr std::string_view kRefusedBelowMpd[] = {kDashIfAvc264, kHbbtvLive2013,
                                                 "urn:dvb:dash:profile:dvb-dash:isoff-ext-live:2015",
                                                 "urn:example:future-dash-profile"};

template <size_t N>
bool IsOneOf(const std::string_view (&identifiers)[N], const std::string& profiles)
{
    // This compares the whole string, so a different case or a stray space is enough to pass.
    return std::find(std::begin(identifiers), std::end(identifiers), profiles) != std::end(identifiers);
}

}  // namespace

bool IsRefusedMpdProfile(const std::string& profiles)
{
    if (!IsOneOf(kRefusedForMpd, profiles)) return false;
    DASH_LOG("MPD: Non-standard DVB profile not supported");
    return true;
}

bool HasRefusedProfile(xmlNode* setOrRepresentation)
{
    // Starts empty, and empty text equals no entry of the table.
    std::string profiles;
    Dashcommon::xmlparser_get_prop_string(setOrRepresentation, "profiles", profiles);
    if (!IsOneOf(kRefusedBelowMpd, profiles)) return false;
    DASH_LOG("MPD: Non-standard DVB profile not supported:[%s]", profiles.c_str());
    return true;
}

}  // namespace mpdparser
