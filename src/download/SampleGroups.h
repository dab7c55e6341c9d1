// How a large media segment is cut into requests: its header in chunks, then groups of about half a second of samples.
//
// A fragment's sample table is the server's word, so it only ever decides where a request ends. Each request begins at
// the byte after the last one received, which keeps the segment whole whatever the table says.
#pragma once

#include <cstdint>
#include <string>

#include "media/SampleEntry.h"
#include "util/DashStrutil.h"
#include "util/DashTypes.h"

namespace dashengine {

inline constexpr uint64_t kSampleGroupUs = 500'000;
inline constexpr uint32_t kMinHeaderChunkBytes = 500;

struct ByteRange {
    int64_t first = 0;
    int64_t last = Dashcommon::kOpenRangeEnd;
};

// An empty text is the whole resource.
ByteRange ParseByteRange(const std::string& text);

struct SampleGroup {
    int64_t lastByte = Dashcommon::kOpenRangeEnd;  // counted from the segment's first byte
    uint32_t sampleCount = 0;                      // the samples that the request completes
    uint64_t durationUs = 0;
};

// Half a second at the nominal bitrate for video; audio headers are small.
uint32_t HeaderChunkBytes(StreamType type, uint32_t bandwidth);

// The duration of an on-demand video group: longer for a fragment that stays below its nominal bitrate.
uint64_t VideoGroupDurationUs(const SampleEntry& table, uint32_t bandwidth);

// Keeps `previous` when the first sample alone is as long as a group, or has no duration.
uint32_t SamplesPerGroup(const SampleEntry& table, uint64_t groupDurationUs, uint32_t previous);

// The group that follows `position` bytes of the segment and `samplesDone` samples of the table. The last one is
// open-ended, and so brings any further fragments of the segment.
SampleGroup PlanSampleGroup(const SampleEntry& table, uint64_t position, uint32_t samplesDone,
                            uint32_t samplesPerGroup);

}  // namespace dashengine
