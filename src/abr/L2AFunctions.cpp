// The arithmetic of the low-latency rule.
#include "abr/L2AFunctions.h"

#include <algorithm>
#include <numeric>

#include "abr/BitrateSwitcherBase.h"
#include "abr/Rates.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// No stream carries this type; it shares the video state.
constexpr auto kVideoAlias = static_cast<StreamType>(1);

constexpr int kLowestBps = 10;
constexpr float kLowestKbps = 0.01F;

}  // namespace

// An unknown type gets the L2A_OTHER slot, so it cannot disturb the video or audio state.
L2AMediaType _getL2AMediaType(StreamType type)
{
    if (type == StreamType::Video || type == kVideoAlias) return L2A_VIDEO;
    if (type == StreamType::Audio) return L2A_AUDIO;
    DASH_LOG("Parameter type %d is invalid", static_cast<int>(type));
    return L2A_OTHER;
}

// The list and last_index stay. The zero placeholder keeps ProcessAdaptiveSeg from deciding until
// SetPlaceHolderBitrate supplies a new one.
void _clearL2AstateOnSeek(L2AState& state)
{
    state.placeholderBitrate = 0.0;
    state.segment_duration_ms = kUnknownSegmentDurationMs;
}

double _getBitrateByIndex(int index, const L2AState& state)
{
    const int bps = BandwidthAt(index, state.streamInfos);
    return bps < kLowestBps ? kLowestKbps : ToKbps(bps);
}

int _GetEstimateBandwidth(int bandwidth, int latencyMs, uint32_t segmentDurationMs)
{
    DASH_LOG("bandwidth [%d] m_latency_ms[%d] segment_duration_ms[%d]", bandwidth, latencyMs,
             static_cast<int>(segmentDurationMs));
    // An unset latency of -1 becomes the largest uint32_t, so it exceeds any known duration and
    // gives 0. Otherwise 8000000 bit/s with 1000 ms of latency and 4000 ms segments gives 2000000.
    if (segmentDurationMs < static_cast<uint32_t>(latencyMs)) return 0;

    const double share = static_cast<double>(latencyMs) / std::max<uint32_t>(segmentDurationMs, 1);
    const int estimate = static_cast<int>(bandwidth * share);
    DASH_LOG("bandwidth [%d]", estimate);
    return estimate;
}

int _simpleBitrateSelector(int bitrate, int latencyMs, const L2AState& state)
{
    const int best = HighestIndexWhere(state.streamInfos, [&](uint32_t bandwidth) {
        return bitrate > _GetEstimateBandwidth(SaturateCast<int>(bandwidth), latencyMs, state.segment_duration_ms);
    });
    // Without a latency the estimates are 0, so a positive bitrate carries the whole list and only
    // the step limit holds the choice back.
    const int index = best == kNoStreamIndex ? 0 : std::min(best, state.last_index + 1);
    DASH_LOG("index [%d]", index);
    return index;
}

double _dotMultiplication(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() ? std::inner_product(a.begin(), a.end(), b.begin(), 0.0) : -1.0;
}

bool compare_func(double a, double b)
{
    return a > b;
}

std::vector<double> _euclideanProjection(std::vector<double> v)
{
    // A copy is sorted because v must keep its order: position i belongs to representation i.
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end(), compare_func);

    // Take in coordinates, largest first, until the shift that makes them sum to 1 would leave the next one at 0.
    double sum = 0.0;
    double shift = 0.0;
    for (size_t taken = 1; taken <= sorted.size(); ++taken) {
        sum += sorted[taken - 1];
        shift = (sum - 1) / static_cast<double>(taken);
        // For 0.9, 0.5, 0.1 the shift is -0.1 after one coordinate and 0.2 after two. That is no
        // less than 0.1, so the loop stops and the result is 0.7, 0.3, 0.
        if (taken < sorted.size() && shift >= sorted[taken]) break;
    }
    for (double& coordinate : v) coordinate = std::max(0.0, coordinate - shift);
    return v;
}

}  // namespace Dashcommon
