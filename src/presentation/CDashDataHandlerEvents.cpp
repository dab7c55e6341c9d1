// Handing the host the manifest's event streams and properties, and the in-band streams of what is being played.
#include <algorithm>
#include <utility>

#include "mpd/scte35/Scte35Parser.h"
#include "presentation/CDashDataHandler.h"
#include "presentation/EventRecords.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace dashengine {

using Dashcommon::CPlayerSupport;
using Dashcommon::LockGuard;

namespace {

constexpr std::string_view kProgrammeMetadataScheme = "urn:dvb:iptv:cpm:2014";
constexpr std::string_view kFontDownloadScheme = "urn:dvb:dash:fontdownload:2014";

// Maps the key a caller asks for to the field that holds the answer, so a further attribute needs
// only another row here.
constexpr std::pair<std::string_view, std::string MPDPropertyType::*> kFontAttributes[] = {
    {"mimeType", &MPDPropertyType::m_dvb_mimeType},
    {"url", &MPDPropertyType::m_dvb_url},
    {"fontFamily", &MPDPropertyType::m_dvb_fontFamily},
};

// Used in two opposite ways: to keep such streams from the host, and to find out whether there is
// one.
bool IsDashSpecific(const EventStreamType& stream)
{
    return stream.m_schemeIdUri == kDashSpecificEventScheme;
}

bool IsScte35(const EventStreamType& stream)
{
    return stream.m_schemeIdUri == kScte35XmlScheme || stream.m_schemeIdUri == kScte35MpdBinaryScheme;
}

// One matching event is enough to mark the whole stream. A stream of this scheme without events
// does not count, since any_of is false for an empty range.
bool CarriesParentalGuidance(const EventStreamType& stream)
{
    return stream.m_schemeIdUri == kProgrammeMetadataScheme &&
           std::any_of(stream.m_events.begin(), stream.m_events.end(), [](const MPDEventType& event) {
               return Dashcommon::ContainsText(event.m_messageData, "ParentalGuidance");
           });
}

DashEventSource SourceOf(const MPDPropertyType& property)
{
    switch (property.m_propertyType) {
    case MPDPropertyType::Kind::Supplemental:
        return DASH_SOURCE_SUPPLEMENTAL_PROPERTY;
    case MPDPropertyType::Kind::Essential:
        return DASH_SOURCE_ESSENTIAL_PROPERTY;
    default:
        return DASH_SOURCE_MPD;
    }
}

// The functions that post answer false when memory has run out, which ends the whole pass.

bool PostEvents(CPlayerSupport& host, const EventStreamType& stream, DashEventSource source, const char* band)
{
    for (const MPDEventType& event : stream.m_events) {
        // Time and duration go out in the stream's own units together with its timescale, not
        // converted: 180000 at a timescale of 90000 stands for 2 seconds.
        EventPtr record =
            MakeEvent(stream.m_schemeIdUri, stream.m_value, source, event.m_id,
                      {event.m_presentationTime, event.m_duration, stream.m_timescale}, event.m_messageData);
        if (!record) return false;
        // The log line has to come before OnEvent, because the move leaves `record` null.
        DASH_LOG("Post %s mpd event %p", band, static_cast<void*>(record.get()));
        host.OnEvent(EVENT_EVENT_INFO, 0, 0, std::move(record));
    }
    return true;
}

bool PostMpdStream(CPlayerSupport& host, const EventStreamType& stream, bool scte35Enabled)
{
    const DashEventSource source =
        CarriesParentalGuidance(stream) ? DASH_SOURCE_MPD_PARENTAL_GUIDANCE : DASH_SOURCE_MPD;
    EventStreamPtr record = MakeEventStream(stream.m_schemeIdUri, stream.m_value, source);
    if (!record) return false;
    if (scte35Enabled) {
        DASH_LOG("Post band eventstream %p", static_cast<void*>(record.get()));
    } else {
        DASH_LOG("Post band eventstream %p;tmpStreamType[%d]", static_cast<void*>(record.get()), source);
    }
    // The stream is announced before its events, so the host knows the scheme and value by the
    // time the first event arrives.
    host.OnEvent(EVENT_EVENTSTREAM_INFO, 0, 0, std::move(record));
    return PostEvents(host, stream, source, "band");
}

// `type` decides whether the host is told of a new stream or of one withdrawn; the record is built
// the same way for both.
bool PostInbandStream(CPlayerSupport& host, EventType type, const EventStreamType& stream, DashEventSource source)
{
    EventStreamPtr record = MakeEventStream(stream.m_schemeIdUri, stream.m_value, source);
    if (!record) return false;
    DASH_LOG("Post inband eventstream %p", static_cast<void*>(record.get()));
    host.OnEvent(type, 0, 0, std::move(record));
    return true;
}

void LogAdSignals(const EventStreamType& stream)
{
    for (const ADEvent& event : stream.m_adEvents) {
        ReduceAdSignal(event.m_adInfo, {event.m_presentationTime, event.m_duration, stream.m_timescale},
                       stream.m_periodStartMs);
    }
}

}  // namespace

// The first stream to select in a Period posts its events; one that is still in the Period before posts nothing.
void CDashDataHandler::postPeriodEventsOnEntry(const Period& period)
{
    // With 30000 posted last, a stream still in the Period at 0 returns here, and so does the
    // second stream to enter the one at 30000. The first to enter a Period at 60000 goes on.
    // startPresentation clears the mark.
    if (m_lastPostedPeriodStartMs && period.m_start <= *m_lastPostedPeriodStartMs) return;
    DASH_LOG("cur_period->m_id[%s]", period.m_id.c_str());
    // The mark is set before anything is posted, so a pass cut short by lack of memory is not
    // tried again for this Period.
    m_lastPostedPeriodStartMs = period.m_start;
    // Addresses are compared, so `period` must be the element of m_mpdContainer itself; given a
    // copy, this would leave no Period marked as used.
    for (const auto& each : m_mpdContainer.m_periods) each->m_bIsUsed = each.get() == &period;
    postMpdEventStreamInfo();
}

void CDashDataHandler::postMpdEventStreamInfo()
{
    const bool scte35Enabled = IsScte35Enabled(*m_settingMgr);
    std::vector<EventStreamType> streams;
    m_mpdContainer.getMpdEventStreamsInfo(streams);
    for (const EventStreamType& each : streams) {
        // With SCTE-35 enabled, these streams go to LogAdSignals and are not posted as event
        // streams. With it disabled they are posted like any other.
        if (scte35Enabled && IsScte35(each)) {
            LogAdSignals(each);
        } else if (!PostMpdStream(*m_playerSupport, each, scte35Enabled)) {
            // Leaves out the properties as well, since they would need memory too.
            return;
        }
    }
    postProperties();
}

void CDashDataHandler::postProperties()
{
    std::vector<MPDPropertyType> properties;
    m_mpdContainer.getMpdPropertiesInfo(properties);
    DASH_LOG("mpdProperties.size() =[%zu]", properties.size());
    for (const MPDPropertyType& property : properties) {
        // A property has no place in time, so it goes out as an event with id 0 and empty timing,
        // its font download information serving as the message.
        EventPtr record =
            MakeEvent(property.m_schemeIdUri, property.m_value, SourceOf(property), 0, {}, property.m_fontDownloadInfo);
        if (!record) return;
        DASH_LOG("Post band Supplemetal/essential event %p;schemeIdUri[%s].value[%s]data[%s]",
                 static_cast<void*>(record.get()), record->schemeIdUri, record->value,
                 Dashcommon::MaskSecrets(property.m_fontDownloadInfo).c_str());
        m_playerSupport->OnEvent(EVENT_EVENT_INFO, 0, 0, std::move(record));
    }
}

// The in-band streams of the current Representation, without the one that is meant for the engine.
std::vector<EventStreamType> CDashDataHandler::hostInbandEventStreams(StreamType type) const
{
    // This is a copy, so the erase below takes nothing away from the stream's own list, and
    // ifDashSpecificEventContained can still find the engine's stream.
    std::vector<EventStreamType> streams;
    const CDashStream* found = getStreamByType(type);
    // An unknown type gives an empty list, so the loops of both callers simply do nothing.
    if (!found) return streams;
    found->getinbandEventStreamsInfo(streams);
    DASH_LOG("inbandEventStreams.size():[%zu]", streams.size());
    streams.erase(std::remove_if(streams.begin(), streams.end(), IsDashSpecific), streams.end());
    return streams;
}

// Takes no lock itself and relies on the caller holding m_lock. Each stream is followed by its own
// events before the next stream is announced.
void CDashDataHandler::postInBandEventStreamInfo(StreamType type)
{
    for (const EventStreamType& each : hostInbandEventStreams(type)) {
        const DashEventSource source =
            CarriesParentalGuidance(each) ? DASH_SOURCE_INBAND_PARENTAL_GUIDANCE : DASH_SOURCE_INBAND;
        if (!PostInbandStream(*m_playerSupport, EVENT_EVENTSTREAM_INFO, each, source)) return;
        DASH_LOG("inbandEventStreams[i].m_events.size():[%zu]", each.m_events.size());
        if (!PostEvents(*m_playerSupport, each, source, "inband")) return;
    }
}

void CDashDataHandler::removeRepresentationEventInfo(StreamType type)
{
    // Held over the whole loop, so the current Representation cannot be switched through the
    // handler between listing its streams and withdrawing them.
    LockGuard guard(m_lock);
    for (const EventStreamType& each : hostInbandEventStreams(type)) {
        if (!PostInbandStream(*m_playerSupport, EVENT_INBAND_EVENTSTREAM_REMOVED, each, DASH_SOURCE_INBAND)) return;
    }
}

bool CDashDataHandler::ifDashSpecificEventContained()
{
    std::vector<EventStreamType> mpdStreams;
    std::vector<EventStreamType> inbandStreams;
    // The lock is released when this returns; the search below then runs on local copies. Only the
    // in-band list is consulted.
    getAllEventInfo(mpdStreams, inbandStreams);
    return std::any_of(inbandStreams.begin(), inbandStreams.end(), IsDashSpecific);
}

void CDashDataHandler::getAllEventInfo(std::vector<EventStreamType>& mpdStreams,
                                       std::vector<EventStreamType>& inbandStreams)
{
    LockGuard guard(m_lock);
    m_mpdContainer.getAllEventInfo(mpdStreams, inbandStreams);
}

bool CDashDataHandler::loadScte35(_ADInfo* out, const std::string& message, bool isBase64) const
{
    return isBase64 ? scte35parser::scte35parser_binary_scte35(out, message)
                    : scte35parser::scte35parser_xml_scte35(out, message);
}

std::string CDashDataHandler::checkAndGetFrontInfo(const std::string& key) const
{
    LockGuard guard(m_lock);
    // The set is part of the manifest, so the lock must last until the static overload has copied
    // the text out. A null set is answered there with kNoFontInfo.
    return checkAndGetFrontInfo(stream(StreamType::Text).getCurAdaptationSet(), key);
}

std::string CDashDataHandler::checkAndGetFrontInfo(const AdaptationSet* set, const std::string& key)
{
    if (!set) return kNoFontInfo;
    DASH_LOG("mpdProperties.size() =[%zu]", set->m_properties.size());
    // Only the first font descriptor counts; attributes of a second one are not looked at, even if
    // the first leaves them blank.
    const auto font = std::find_if(set->m_properties.begin(), set->m_properties.end(), [](const MPDPropertyType& each) {
        return each.m_schemeIdUri == kFontDownloadScheme;
    });
    if (font == set->m_properties.end()) return kNoFontInfo;
    for (const auto& [name, attribute] : kFontAttributes) {
        if (key != name) continue;
        const std::string& text = (*font).*attribute;
        DASH_LOG("downloadable font m_dvb_%s[%s]", key.c_str(), Dashcommon::MaskSecrets(text).c_str());
        // An attribute that is known but blank comes back as an empty string, not as kNoFontInfo.
        // A key outside the table, such as "size", falls through to kNoFontInfo.
        return text;
    }
    return kNoFontInfo;
}

}  // namespace dashengine
