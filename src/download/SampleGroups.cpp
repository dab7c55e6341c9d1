/*
 * Works out how far each request for a media segment reaches, without keeping state. A sample
 * table gives a group duration, that gives a number of samples, and PlanSampleGroup turns the
 * number into a last byte. The caller carries the position, the samples done and the samples per
 * group from call to call.
 */
#include "download/SampleGroups.h"

#include <algorithm>
#include <numeric>

#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// Over 8 for bytes, over 2 for half a second: 8000000 gives 500000.
uint32_t HalfSecondBytes(uint32_t bandwidth)
{
    return bandwidth / 16;
}

}  // namespace

ByteRange ParseByteRange(const std::string& text)
{
    ByteRange range;
    if (!text.empty()) getRangePosFromString(text, &range.first, &range.last, "-");
    return range;
}

uint32_t HeaderChunkBytes(StreamType type, uint32_t bandwidth)
{
    return std::max(type == StreamType::Video ? HalfSecondBytes(bandwidth) : 0, kMinHeaderChunkBytes);
}

uint64_t VideoGroupDurationUs(const SampleEntry& table, uint32_t bandwidth)
{
    if (table.totalBytes == 0 || bandwidth == 0) return kSampleGroupUs;
    const uint64_t totalMs = table.totalDurationUs / kUsPerMs;
    const uint64_t groupMs = RescaleUnsigned(HalfSecondBytes(bandwidth), totalMs, table.totalBytes);
    const uint64_t groupUs = std::max(std::min(groupMs, totalMs) * kUsPerMs, kSampleGroupUs);
    // Without room for two groups, the fragment goes whole. At 8000000 bit/s, 4 s in 1000000 bytes
    // make 2 s groups; in 800000 bytes a group would be 2.5 s, so all 4 s are taken.
    return table.totalDurationUs / 2 < groupUs ? table.totalDurationUs : groupUs;
}

uint32_t SamplesPerGroup(const SampleEntry& table, uint64_t groupDurationUs, uint32_t previous)
{
    const uint64_t sampleUs = table.sampleCount > 0 ? table.durationsUs.front() : 0;
    if (sampleUs == 0 || sampleUs >= groupDurationUs) return previous;
    // Judged by the first sample alone: 500000 over 40000 gives 12.
    return static_cast<uint32_t>(std::min<uint64_t>(groupDurationUs / sampleUs, table.sampleCount));
}

SampleGroup PlanSampleGroup(const SampleEntry& table, uint64_t position, uint32_t samplesDone, uint32_t samplesPerGroup)
{
    const size_t done = std::min(samplesDone, table.sampleCount);

    // The header chunks have usually brought the first samples along.
    size_t first = done;
    while (done == 0 && first < table.sampleCount && table.offsets[first] < position) ++first;

    SampleGroup group;
    size_t next = table.sampleCount;
    // The end must lie beyond `position`, or the range would be empty or run backwards; otherwise
    // the request stays open-ended.
    if (samplesPerGroup < next - first && table.offsets[first + samplesPerGroup] > position) {
        next = first + samplesPerGroup;
        group.lastByte = SaturateCast<int64_t>(table.offsets[next] - 1);
    }
    // Counted from `done`, so the samples skipped above are included.
    group.sampleCount = static_cast<uint32_t>(next - done);
    group.durationUs = std::accumulate(table.durationsUs.data() + done, table.durationsUs.data() + next, uint64_t{0});
    return group;
}

}  // namespace dashengine
