/*
 * Builds the event records passed to the host in C-allocated memory, and reduces SCTE-35 signals
 * to a small value that is only logged and returned. Both record makers share one template that
 * fills in the scheme, value and source; an event then gets its id, times and payload. Until the
 * caller takes a record over, its smart pointer owns it, so an early return frees whatever was
 * already attached.
 */
#include "presentation/EventRecords.h"

#include <cstdlib>

#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

namespace dashengine {

using Dashcommon::MakeHostRecord;
using Dashcommon::MakeHostText;
using Dashcommon::SaturatingAdd;

namespace {

int64_t ToMs(uint64_t ticks, uint32_t timescale)
{
    // Callers rule out a zero timescale first, since it is the divisor: 180000 ticks at 90000 per
    // second give 2000 ms. Results too large for int64_t are clamped.
    return Dashcommon::SaturateCast<int64_t>(Dashcommon::RescaleUnsigned(ticks, Dashcommon::kMsPerSecond, timescale));
}

template <typename Record>
Dashcommon::HostPtr<Record, EventRecordDeleter> MakeNamedRecord(std::string_view schemeIdUri, std::string_view value,
                                                                DashEventSource source)
{
    auto record = MakeHostRecord<Record, EventRecordDeleter>();
    if (record) {
        record->schemeIdUri = MakeHostText(schemeIdUri).release();
        record->value = MakeHostText(value).release();
        record->type = source;
        // Both texts must exist. If one allocation failed, leaving this block destroys the record
        // along with the other text.
        if (record->schemeIdUri && record->value) return record;
    }
    DASH_LOG("Error: malloc failed");
    return nullptr;
}

void LogAdEvent(const char* prefix, const ADInfoEvent& event)
{
    DASH_LOG("%sADEvent: event_id %d cancel_indicator %d type %d startTimeMs %" PRId64 " durationMs %" PRId64 " ",
             prefix, static_cast<int>(event.event_id), event.cancel_indicator, static_cast<int>(event.type),
             event.startTimeMs, event.durationMs);
}

}  // namespace

void DelEventStream(EventStream*& record)
{
    if (!record) return;
    // The texts go before the record that holds their pointers. A half-built record can be freed
    // too, because free ignores null.
    std::free(record->schemeIdUri);
    std::free(record->value);
    std::free(record);
    record = nullptr;
}

void DelEvent(Event*& record)
{
    if (!record) return;
    std::free(record->schemeIdUri);
    std::free(record->value);
    std::free(record->messageData);
    std::free(record);
    record = nullptr;
}

EventStreamPtr MakeEventStream(std::string_view schemeIdUri, std::string_view value, DashEventSource source)
{
    return MakeNamedRecord<EventStream>(schemeIdUri, value, source);
}

EventPtr MakeEvent(std::string_view schemeIdUri, std::string_view value, DashEventSource source, uint32_t id,
                   const EventTiming& timing, std::string_view messageData)
{
    EventPtr event = MakeNamedRecord<Event>(schemeIdUri, value, source);
    if (!event) return nullptr;
    event->id = id;
    event->startTimeMs = kNoEventTime;
    event->endTimeMs = kNoEventTime;
    if (timing.timescale != 0) {
        event->startTimeMs = ToMs(timing.presentationTime, timing.timescale);
        // The end is absolute: a start of 2000 ms and 90000 ticks of duration at 90000 give 3000.
        event->endTimeMs = SaturatingAdd(event->startTimeMs, ToMs(timing.duration, timing.timescale));
    }
    if (messageData.empty()) return event;

    event->messageDataSize = static_cast<uint32_t>(messageData.size());
    event->messageData = MakeHostText(messageData).release();
    if (event->messageData) return event;
    DASH_LOG("Error: malloc failed");
    return nullptr;
}

bool IsScte35Enabled(const DashSettingMgr& settings)
{
    // Either spelling of the key switches the feature on.
    const bool enabled = settings.Get<bool>({"streaming", "advertisement", "SCTE35"}) ||
                         settings.Get<bool>({"streaming", "advertisement", "scte35"});
    DASH_LOG("scte35Enable flag[%s]", enabled ? "true" : "false");
    return enabled;
}

ADInfoEvent ReduceAdSignal(const _ADInfo& signal, const EventTiming& timing, int64_t baseMs)
{
    ADInfoEvent event;
    event.event_id = signal.splice_event_id;
    event.cancel_indicator = signal.cancel_indicator;
    // A cancelled signal keeps just its id and indicator; type and times stay at their defaults.
    if (signal.cancel_indicator == 0) {
        if (signal.type == _ADInfo::kTypeOutOfNetwork || signal.type == _ADInfo::kTypeReturnToNetwork) {
            event.type = signal.type;
        }
        if (timing.timescale != 0) {
            event.startTimeMs = SaturatingAdd(baseMs, ToMs(timing.presentationTime, timing.timescale));
            event.durationMs = ToMs(timing.duration, timing.timescale);
        }
        LogAdEvent("[1]", event);
        // The signal's own time replaces the sum and baseMs is not added to it: base 10000 plus
        // 2000 gives 12000, but a time_ms of 15000 gives 15000. Each flag acts alone, so one value
        // may still come from the carrier's timing.
        if (signal.flags & _ADInfo::kFlagTime) event.startTimeMs = signal.time_ms;
        if (signal.flags & _ADInfo::kFlagDuration) event.durationMs = signal.duration_ms;
    }
    LogAdEvent("", event);
    return event;
}

}  // namespace dashengine
