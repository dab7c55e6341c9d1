// How many bytes a segment's body may bring before it counts as broken.
#pragma once

#include <cstdint>

#include "media/Segment.h"

namespace dashengine {

inline constexpr uint64_t kSegmentBodyFactor = 16;
inline constexpr uint64_t kMinSegmentBodyBytes = 32ULL << 20;
inline constexpr uint64_t kMaxSegmentBodyBytes = 256ULL << 20;

// Sixteen times what the Representation's bandwidth gives the segment's duration, within 32 MiB and 256 MiB; 256 MiB
// where the manifest gives the segment no bandwidth or no duration. A server that sends a segment without end, such as
// one that pads it for ever, would otherwise feed the host until the device ran out of time or storage.
uint64_t SegmentBodyLimit(const Segment_t& segment);

}  // namespace dashengine
