// The two tables that locate media by byte offset: the samples of a fragment and the references of a segment index.
#pragma once

#include <cstdint>
#include <vector>

namespace dashengine {

// The samples of one track in one fragment. Each vector holds sampleCount values.
struct SampleEntry {
    uint32_t sampleCount = 0;
    uint64_t totalBytes = 0;
    uint64_t totalDurationUs = 0;
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> offsets;  // from the segment's first byte, as downloaded; the server's word, unchecked
    std::vector<uint64_t> durationsUs;
    std::vector<int> syncFlags;

    void reset() { *this = {}; }
};

inline constexpr uint32_t kNoTrackId = 0xFFFFFFFF;

// The 'sidx' references of one track. Each vector holds referenceCount values.
struct _SegmentEntry {
    uint32_t referenceCount = 0;
    uint32_t referenceId = kNoTrackId;
    uint64_t totalDurationUs = 0;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> durationsUs;
    std::vector<int> startsWithSap;
    std::vector<uint32_t> sizes;

    void reset() { *this = {}; }
};

}  // namespace dashengine
