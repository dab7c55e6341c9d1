// The elements that tie a presentation to the wall clock: UTCTiming, ProducerReferenceTime and ServiceDescription.
#include <cstdlib>

#include "mpd/parser/MpdReaders.h"
#include "util/DashDatetime.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// Both years of a scheme lead to the same type, so callers need not know the year.
constexpr struct {
    std::string_view scheme;
    EUTCTimingType type;
} kTimingSchemes[] = {
    {"urn:mpeg:dash:utc:http-head:2014", EUTCTimingType::HttpHead},
    {"urn:mpeg:dash:utc:http-head:2012", EUTCTimingType::HttpHead},
    {"urn:mpeg:dash:utc:http-xsdate:2014", EUTCTimingType::HttpXsDate},
    {"urn:mpeg:dash:utc:http-xsdate:2012", EUTCTimingType::HttpXsDate},
    {"urn:mpeg:dash:utc:http-iso:2014", EUTCTimingType::HttpIso},
    {"urn:mpeg:dash:utc:http-iso:2012", EUTCTimingType::HttpIso},
    {"urn:mpeg:dash:utc:direct:2014", EUTCTimingType::Direct},
    {"urn:mpeg:dash:utc:direct:2012", EUTCTimingType::Direct},
};

// The first entry that matches decides. Without a match the answer is NotSupported and not a
// failure, so the caller still gets a UTCTiming with its value.
EUTCTimingType TimingTypeOf(const std::string& scheme)
{
    for (const auto& known : kTimingSchemes)
        if (ContainsText(scheme, known.scheme)) return known.type;
    DASH_LOG("not supported scheme %s", scheme.c_str());
    return EUTCTimingType::NotSupported;
}

// Seconds since 1900 in the upper 32 bits, a binary fraction in the lower. Every date after 1968 has the top bit set,
// so the attribute readers, whose conversion is signed, cannot read it.
int64_t NtpTimestampToMs(const std::string& text)
{
    // 70 years of 365 days and 17 leap days are 25567 days, times 86400 seconds.
    constexpr int64_t kSecondsFrom1900To1970 = 2208988800;
    const uint64_t timestamp = isDigitString(text) ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    const auto seconds = static_cast<int64_t>(timestamp >> 32);
    const auto fraction = static_cast<int64_t>(timestamp & UINT32_MAX);
    // The fraction is multiplied before the shift, since shifting first would always leave 0. It
    // is below 2^32, so the product fits in 64 bits. With 2208988801 in the upper half and
    // 2147483648 in the lower, the sum is 1000 + 500 = 1500 ms. Parts of a millisecond are
    // dropped.
    return (seconds - kSecondsFrom1900To1970) * kMsPerSecond + (fraction * kMsPerSecond >> 32);
}

// A date when a UTCTiming says which clock is meant, else an NTP timestamp.
int64_t ReadWallClockTimeMs(xmlNode* node, bool hasUtcTiming)
{
    // Stays in force when the NTP branch finds no attribute, so that a missing time is not taken
    // for 1970.
    int64_t timeMs = kAbsentTime;
    std::string text;
    if (hasUtcTiming)
        xmlparser_get_prop_dateTime(node, "wallClockTime", &timeMs, kAbsentTime);
    else if (xmlparser_get_prop_string(node, "wallClockTime", text))
        timeMs = NtpTimestampToMs(text);
    return timeMs;
}

// Missing bounds become kAbsentTime, which keeps them apart from a bound of 0. A missing
// referenceId becomes kNoId, whereas a ProducerReferenceTime without an id gets 0.
void ReadLatency(Latency& latency, xmlNode* node)
{
    xmlparser_get_prop_int32(node, "referenceId", &latency.m_referenceId, ProducerReferenceTime::kNoId);
    xmlparser_get_prop_int64(node, "target", &latency.m_target, kAbsentTime);
    xmlparser_get_prop_int64(node, "max", &latency.m_max, kAbsentTime);
    xmlparser_get_prop_int64(node, "min", &latency.m_min, kAbsentTime);
}

// A missing bound means normal speed, so an element without attributes allows no change of rate.
void ReadPlaybackRate(PlaybackRate& rate, xmlNode* node)
{
    xmlparser_get_prop_double(node, "max", &rate.m_max, 1.0);
    xmlparser_get_prop_double(node, "min", &rate.m_min, 1.0);
}

}  // namespace

UTCTiming mpdparser_parse_utc_timing(xmlNode* node)
{
    std::string value, scheme;
    xmlparser_get_prop_string(node, "value", value);
    xmlparser_get_prop_string(node, "schemeIdUri", scheme);
    return {TimingTypeOf(scheme), std::move(value)};
}

void mpdparser_parse_producer_reference_time(ProducerReferenceTime& prft, xmlNode* node)
{
    // The Representation reader passes the same object for each ProducerReferenceTime child it
    // meets, so timings of an earlier one must go. Otherwise they would also decide how this one's
    // wallClockTime is read.
    prft.m_utctimings.clear();
    xmlparser_get_prop_int32(node, "id", &prft.m_id, 0);
    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) != "UTCTiming") continue;
        prft.m_utctimings.push_back(mpdparser_parse_utc_timing(child));
        // Only the first UTCTiming counts, so the list holds one entry at most.
        break;
    }
    DASH_LOG("producerReferenceTime.m_utctimings.size()[%zu]", prft.m_utctimings.size());

    // Has to follow the loop, because the presence of a UTCTiming selects the format. One with an
    // unsupported scheme is in the list as well and selects the date.
    prft.m_wallClockTime = ReadWallClockTimeMs(node, !prft.m_utctimings.empty());
    xmlparser_get_prop_bool(node, "inband", &prft.m_inband, false);
    xmlparser_get_prop_string(node, "type", prft.m_type);
    xmlparser_get_prop_string(node, "applicationScheme", prft.m_applicationScheme);
    xmlparser_get_prop_uint64(node, "presentationTime", &prft.m_presentationTime, 0);
    DASH_LOG("prft id[%d],time[%" PRId64 "]m_inband[%d]m_type[%s]m_presentationTime[%" PRIu64 "]", prft.m_id,
             prft.m_wallClockTime, prft.m_inband, prft.m_type.c_str(), prft.m_presentationTime);
}

// Repeated children each add an entry, in document order. Other elements are passed over.
void mpdparser_parse_service_description(ServiceDescription& service, xmlNode* node)
{
    xmlparser_get_prop_int32(node, "id", &service.m_id, 0);
    for (xmlNode* child : ChildElements(node)) {
        const std::string_view name = NameOf(child);
        if (name == "Scope")
            ReadSchemeAndValue(service.m_scopes.emplace_back(), child);
        else if (name == "Latency")
            ReadLatency(service.m_latencies.emplace_back(), child);
        else if (name == "PlaybackRate")
            ReadPlaybackRate(service.m_playbackRates.emplace_back(), child);
    }
}

}  // namespace mpdparser
