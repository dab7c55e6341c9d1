#include "download/SegmentLimits.h"

#include <algorithm>

#include "util/DashDatetime.h"

namespace dashengine {

uint64_t SegmentBodyLimit(const Segment_t& segment)
{
    if (segment.bandwidth == 0 || segment.duration <= 0) return kMaxSegmentBodyBytes;
    // In floating point, since a manifest may give a duration whose product with the bandwidth overflows.
    const double seconds = static_cast<double>(segment.duration) / Dashcommon::kMsPerSecond;
    const double bytes = kSegmentBodyFactor * (segment.bandwidth / 8.0) * seconds;
    if (bytes >= kMaxSegmentBodyBytes) return kMaxSegmentBodyBytes;
    return std::max(static_cast<uint64_t>(bytes), kMinSegmentBodyBytes);
}

}  // namespace dashengine
