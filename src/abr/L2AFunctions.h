// The low-latency rule's records and the plain functions that it computes with.
#pragma once

#include <cstdint>
#include <vector>

#include "abr/IBitrateSwitcher.h"

namespace Dashcommon {

// The rule keeps one state and one learner for each of these.
enum L2AMediaType { L2A_VIDEO, L2A_AUDIO, L2A_OTHER, L2A_MEDIA_TYPE_COUNT };

inline constexpr uint32_t kUnknownSegmentDurationMs = UINT32_MAX;
inline constexpr int kNoLatencyMs = -1;

struct L2AState {
    std::vector<bs_streaminfo_t> streamInfos;
    int last_index = 0;
    double placeholderBitrate = 0.0;  // kbit/s to assume without a measurement; 0 until the warm start
    uint32_t segment_duration_ms = kUnknownSegmentDurationMs;
};

struct L2AParams {
    std::vector<double> w;       // one weight for each representation
    std::vector<double> prev_w;  // those of the previous decision
    double Q = 0.0;              // the virtual queue: grows while the weighted bitrate outruns the throughput
};

L2AMediaType _getL2AMediaType(StreamType type);
void _clearL2AstateOnSeek(L2AState& state);

// In kbit/s and never 0, so that it can be divided by. The index is clamped to the list.
double _getBitrateByIndex(int index, const L2AState& state);

// The bandwidth scaled by latency / segment duration; 0 when the latency is unset or longer than a segment.
int _GetEstimateBandwidth(int bandwidth, int latencyMs, uint32_t segmentDurationMs);

// The highest representation that the bitrate carries, but at most one above the last choice.
int _simpleBitrateSelector(int bitrate, int latencyMs, const L2AState& state);

// -1.0 when the lengths differ.
double _dotMultiplication(const std::vector<double>& a, const std::vector<double>& b);

// Descending order.
bool compare_func(double a, double b);

// The nearest point whose coordinates are non-negative and sum to 1.
std::vector<double> _euclideanProjection(std::vector<double> v);

}  // namespace Dashcommon
