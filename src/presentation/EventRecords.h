// The records with which manifest events and in-band messages reach the host, and the reduction of SCTE-35 ad signals,
// which reach only the log.
#pragma once

#include <cstdint>
#include <string_view>

#include "dashengine/DashApi.h"
#include "mpd/model/MpdEvent.h"
#include "util/HostMemory.h"

namespace dashengine {

class DashSettingMgr;

// Messages of this scheme are for the engine itself: they ask for a refresh or end the presentation.
inline constexpr std::string_view kDashSpecificEventScheme = "urn:mpeg:dash:event:2012";
inline constexpr std::string_view kScte35XmlScheme = "urn:scte:scte35:2013:xml";
inline constexpr std::string_view kScte35InbandBinaryScheme = "urn:scte:scte35:2014:bin";
inline constexpr std::string_view kScte35MpdBinaryScheme = "urn:scte:scte35:2014:xml+bin";

inline constexpr int64_t kNoEventTime = -1;

// Without a timescale the times are kNoEventTime.
struct EventTiming {
    uint64_t presentationTime = 0;
    uint64_t duration = 0;
    uint32_t timescale = 0;
};

// These free a record that was not handed over, with all it points to, and null the pointer.
void DelEventStream(EventStream*& record);
void DelEvent(Event*& record);

struct EventRecordDeleter {
    void operator()(EventStream* record) const { DelEventStream(record); }
    void operator()(Event* record) const { DelEvent(record); }
};
using EventStreamPtr = Dashcommon::HostPtr<EventStream, EventRecordDeleter>;
using EventPtr = Dashcommon::HostPtr<Event, EventRecordDeleter>;

// Both answer null, and log it, when there is no memory. Move the result into CPlayerSupport::OnEvent.
EventStreamPtr MakeEventStream(std::string_view schemeIdUri, std::string_view value, DashEventSource source);
EventPtr MakeEvent(std::string_view schemeIdUri, std::string_view value, DashEventSource source, uint32_t id = 0,
                   const EventTiming& timing = {}, std::string_view messageData = {});

struct ADInfoEvent {
    void reset() { *this = {}; }

    uint32_t event_id = 0;
    uint8_t cancel_indicator = 0;
    uint32_t type = 0;  // as in _ADInfo; 0 for any other, and when cancelled
    int64_t startTimeMs = kNoEventTime;
    int64_t durationMs = kNoEventTime;
};

// Reads the setting and logs it.
bool IsScte35Enabled(const DashSettingMgr& settings);

// Logs what it answers. `timing` counts from `baseMs`, the start of the Period or segment that carried the signal;
// times in the signal itself win over it.
ADInfoEvent ReduceAdSignal(const _ADInfo& signal, const EventTiming& timing, int64_t baseMs);

}  // namespace dashengine
