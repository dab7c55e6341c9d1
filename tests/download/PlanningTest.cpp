// The pipeline's plain decisions: sample groups, retries, buffer sizes and the bytes that a segment may bring.
#include <gmock/gmock.h>

#include "download/CDashProcessDownloadData.h"
#include "download/RetryPolicy.h"
#include "download/SampleGroups.h"
#include "download/SegmentLimits.h"

namespace dashengine {
namespace {

using Dashcommon::kOpenRangeEnd;
using testing::FieldsAre;

// The samples lie one after the other from byte 1000 on.
SampleEntry Table(uint32_t count, uint32_t sampleBytes, uint64_t sampleUs)
{
    SampleEntry table;
    table.sampleCount = count;
    table.totalBytes = uint64_t{count} * sampleBytes;
    table.totalDurationUs = count * sampleUs;
    table.sizes.assign(count, sampleBytes);
    table.durationsUs.assign(count, sampleUs);
    // Widened before the multiplication, so a large table cannot wrap at 32 bits.
    for (uint32_t i = 0; i < count; ++i) table.offsets.push_back(1000 + uint64_t{i} * sampleBytes);
    return table;
}

TEST(SampleGroups, HoldAboutHalfASecond)
{
    // Half a second at 4'000'000 bit/s is 250'000 bytes. Audio gets 500 whatever its bandwidth,
    // and video never less than that.
    EXPECT_EQ(HeaderChunkBytes(StreamType::Video, 4'000'000), 250'000u);
    EXPECT_EQ(HeaderChunkBytes(StreamType::Video, 0), 500u);
    EXPECT_EQ(HeaderChunkBytes(StreamType::Audio, 4'000'000), 500u);

    const SampleEntry video = Table(50, 20'000, 40'000);
    // The table has 1'000'000 bytes over 2 s. At 8'000'000 a header chunk is 500'000 bytes, so two
    // fit and each group lasts 1 s. At 9'000'000 a chunk is 562'500 bytes, so one group takes
    // everything. At 1'000'000 the lower bound of half a second applies.
    EXPECT_EQ(VideoGroupDurationUs(video, 1'000'000), 500'000u);
    EXPECT_EQ(VideoGroupDurationUs(video, 8'000'000), 1'000'000u);
    EXPECT_EQ(VideoGroupDurationUs(video, 9'000'000), 2'000'000u) << "no room for two groups";
    EXPECT_EQ(SamplesPerGroup(video, 1'000'000, 1), 25u);
    EXPECT_EQ(SamplesPerGroup(Table(94, 300, 21'333), kSampleGroupUs, 1), 23u);
    // Samples longer than a group would give 0 per group, so the last argument serves as the
    // minimum, for an empty table too.
    EXPECT_EQ(SamplesPerGroup(Table(4, 300, 600'000), kSampleGroupUs, 7), 7u);
    EXPECT_EQ(SamplesPerGroup({}, kSampleGroupUs, 7), 7u);
}

TEST(SampleGroups, FollowTheHeaderChunksAndEndOpen)
{
    const SampleEntry table = Table(10, 100, 40);
    // Byte 1150 lies inside sample 1, so the header chunk already brought part of the samples. The
    // group covers those two and three whole ones after them: samples 0 to 4, which end at byte
    // 1499.
    EXPECT_THAT(PlanSampleGroup(table, 1150, 0, 3), FieldsAre(1499, 5, 200));
    EXPECT_THAT(PlanSampleGroup(table, 1500, 5, 3), FieldsAre(1799, 3, 120));
    // When fewer samples remain than a group holds, the range is left open, so that bytes behind
    // the last listed sample come along too.
    EXPECT_THAT(PlanSampleGroup(table, 1800, 8, 3), FieldsAre(kOpenRangeEnd, 2, 80));
    EXPECT_THAT(PlanSampleGroup(table, 5000, 0, 3), FieldsAre(kOpenRangeEnd, 10, 400));
}

TEST(SampleGroups, AWrongTableNeverLeadsBackwards)
{
    SampleEntry table = Table(10, 100, 40);
    // The group of samples 5 to 7 would end just before sample 8, which now claims to start at 0,
    // ahead of the first byte asked for.
    table.offsets[8] = 0;
    EXPECT_EQ(PlanSampleGroup(table, 1500, 5, 3).lastByte, kOpenRangeEnd);
    EXPECT_EQ(PlanSampleGroup(table, 1500, 99, 3).lastByte, kOpenRangeEnd);
    EXPECT_EQ(PlanSampleGroup({}, 500, 0, 1).lastByte, kOpenRangeEnd);
}

TEST(RetryPolicy, RetriesUntilTheCountIsSpent)
{
    // The tenth failure of ten ends the retries. What is reported then depends on the error: a 404
    // and a receive error keep their own codes, while a 500 becomes kErrRetriesSpent. In a DVB
    // live stream a 404 waits 1000 ms and is given up at the third failure, but a 503 is treated
    // as usual.
    const struct {
        int code, status;
        unsigned failures;
        bool dvbLive;
        RetryDecision expected;
    } cases[] = {
        {kErrRetry, 500, 9, false, {kErrRetry, 500}},  {kErrRetry, 500, 10, false, {kErrRetriesSpent, 0}},
        {kErrRetry, 404, 10, false, {kErrHttp404, 0}}, {kErrRecv, 0, 9, false, {kErrRetry, 500}},
        {kErrRecv, 0, 10, false, {kErrRecv, 0}},       {kErrHttp, 401, 1, false, {kErrRetry, 500}},
        {kErrFail, 200, 1, false, {kErrFail, 0}},      {kErrRetry, 404, 2, true, {kErrRetry, 1000}},
        {kErrRetry, 404, 3, true, {kErrHttp404, 0}},   {kErrRetry, 503, 3, true, {kErrRetry, 500}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(DecideRetry(c.code, c.status, c.failures, 10, c.dvbLive),
                    FieldsAre(c.expected.code, c.expected.pauseMs))
            << c.code << ' ' << c.status << ' ' << c.failures;
}

TEST(BufferSizes, FollowTheBandwidthWithinBounds)
{
    constexpr unsigned kMiB = 1 << 20;
    // The second size is bandwidth times seconds in bytes, scaled by 1'048'576 / 1'000'000:
    // 8'000'000 over 4 s is 4'000'000 bytes and becomes 4 MiB.
    EXPECT_THAT(PlanBufferSizes(StreamType::Video, 8'000'000, 4), FieldsAre(kMiB, 4 * kMiB));
    // 4.3 thousand million bits would wrap in 32 bits and give a tiny buffer instead of the upper
    // bounds.
    EXPECT_THAT(PlanBufferSizes(StreamType::Video, 430'000'000, 10), FieldsAre(4 * kMiB, 16 * kMiB))
        << "above 2^32 bits";
    EXPECT_THAT(PlanBufferSizes(StreamType::Audio, 0, 1), FieldsAre(kMiB, kMiB));
    // Text has no 1 MiB minimum for the second size: 32'000 bytes scale to 33'554.
    EXPECT_THAT(PlanBufferSizes(StreamType::Text, 128'000, 2), FieldsAre(kMiB, 33554));
}

TEST(SegmentLimits, SixteenTimesTheNominalSizeWithinBounds)
{
    constexpr uint64_t kMiB = 1 << 20;
    // 1'000'000 over 2 s is 250'000 bytes, and sixteen times that is raised to the minimum of 32
    // MiB. 20'000'000 gives 16 * 5'000'000 bytes, inside the bounds. An unknown bandwidth or
    // duration gets the maximum, and so does a product too large for 64 bits.
    const struct {
        uint32_t bandwidth;
        int64_t durationMs;
        uint64_t limit;
    } cases[] = {
        {1'000'000, 2000, 32 * kMiB},           {20'000'000, 2000, 80'000'000}, {40'000'000, 10'000, 256 * kMiB},
        {4'000'000'000, INT64_MAX, 256 * kMiB}, {0, 2000, 256 * kMiB},          {1'000'000, 0, 256 * kMiB},
    };
    for (const auto& [bandwidth, durationMs, limit] : cases) {
        Segment_t segment;
        segment.bandwidth = bandwidth;
        segment.duration = durationMs;
        EXPECT_EQ(SegmentBodyLimit(segment), limit) << bandwidth << ' ' << durationMs;
    }
}

}  // namespace
}  // namespace dashengine
