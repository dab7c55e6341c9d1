// The reduction of splice information, whichever form it came in, to the ad signal.
#include "mpd/scte35/Scte35Parser.h"

#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace scte35parser {
namespace {

constexpr uint64_t kTicksPerSecond = 90000;
// Splice times count on a 33-bit clock that wraps, so an adjustment may carry a time past the wrap.
constexpr uint64_t kSpliceClockMask = (uint64_t{1} << 33) - 1;

int64_t TicksToMs(uint64_t ticks)
{
    return static_cast<int64_t>(ticks * Dashcommon::kMsPerSecond / kTicksPerSecond);
}

}  // namespace

bool scte35parser_getADInfo_from_spliceinfo(_ADInfo* out, const _SpliceInfo* info)
{
    if (!out || !info) {
        DASH_LOG("Invalid input parameter");
        return false;
    }
    if (info->events.size() != 1) {
        DASH_LOG("splce event list size is %zu, not equal to 1, just return", info->events.size());
        return false;
    }

    const _SpliceEvent& event = info->events.front();
    out->splice_event_id = event.splice_event_id;
    out->cancel_indicator = event.splice_event_cancel_indicator;
    if (event.splice_event_cancel_indicator) return true;

    out->type = event.out_of_network_indicator ? _ADInfo::kTypeOutOfNetwork : _ADInfo::kTypeReturnToNetwork;
    out->flags = 0;
    if (event.splice_immediate_flag) {
        out->flags |= _ADInfo::kFlagImmediate;
    } else if (event.flags & _SpliceEvent::kHasPtsTime) {
        out->flags |= _ADInfo::kFlagTime;
        out->time_ms = TicksToMs((info->pts_adjustment + event.pts_time) & kSpliceClockMask);
    }
    if (event.flags & _SpliceEvent::kHasBreakDuration) {
        out->flags |= _ADInfo::kFlagDuration;
        out->duration_ms = TicksToMs(event.break_duration);
    }
    return true;
}

}  // namespace scte35parser
