// Where playback starts, and how it moves.
#include <limits>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

class TwoPeriods : public EndToEnd {
protected:
    // With the segments of both Periods counted through.
    testing::AssertionResult PlaysFrom(size_t segment)
    {
        if (segment >= kClipSegments) return Delivers(host, {v2, a2}, segment - kClipSegments);
        return Delivers(host, {v1, a1, v2, a2}, segment);
    }

    const Track v1 = Video("v1"), a1 = Audio("a1"), v2 = Video("v2"), a2 = Audio("a2");
    const std::string url = Publish(origin, {{Period{{v1, a1}, R"(id="one")"}, Period{{v2, a2}, R"(id="two")"}}});
};

struct StartRow {
    const char* name;
    const char* suffix;
    int64_t startMs;
    size_t firstSegment;
    std::vector<long long> anchorEvents = {};
};

const StartRow kStarts[] = {
    {"NoneGiven", "", -1, 0},
    {"InsideASegment", "", 2999, 2},
    {"AtThePeriodBoundary", "", 4000, 4},
    {"BeyondTheEnd", "", 3'600'000, 7},
    {"OffsetByTheApplication", "|STARTTIME=2", 1000, 3},
    {"TimeAnchor", "#t=5", 1000, 5, {5000}},
    {"PeriodAnchor", "#period=two", 0, 4, {4000}},
    {"PeriodAndTimeAnchorBeforeAnOption", "#period=two&t=2|FASTSTART", 0, 6, {6000}},
};

class Start : public TwoPeriods, public testing::WithParamInterface<StartRow> {};
INSTANTIATE_TEST_SUITE_P(, Start, testing::ValuesIn(kStarts), RowName());

TEST_P(Start, IsTheSegmentThatHoldsThePosition)
{
    ASSERT_EQ(host.Open(url + GetParam().suffix, GetParam().startMs), DASH_OK);
    EXPECT_TRUE(PlaysFrom(GetParam().firstSegment));

    std::vector<long long> anchors;
    for (const HostEvent& event : host.Events(DASH_EVENT_ANCHOR_TIME)) anchors.push_back(event.value);
    EXPECT_EQ(anchors, GetParam().anchorEvents);
}

TEST_F(TwoPeriods, AnAnchorHoldsOnlyForTheFirstPlay)
{
    ASSERT_EQ(host.Open(url + "#t=6"), DASH_OK);
    ASSERT_TRUE(PlaysFrom(6));
    ASSERT_EQ(host.Seek(1000), DASH_OK);
    EXPECT_TRUE(PlaysFrom(1));
}

TEST_F(TwoPeriods, ASeekInMidTransferDropsTheHalfSegment)
{
    constexpr size_t kHalf = 5000;
    Stall(v1.SegmentPath(1), kHalf);
    ASSERT_EQ(host.Open(url), DASH_OK);
    ASSERT_TRUE(host.PullUntil([&] { return host.Bytes(kVideo).size() > v1.media.segments[0].size() + kHalf; }));
    ASSERT_EQ(host.Seek(1000), DASH_OK);
    EXPECT_TRUE(PlaysFrom(1));
}

TEST_F(TwoPeriods, ASeekBeforeTheFirstPullKeepsTheInitialisationData)
{
    ASSERT_EQ(host.Open(url), DASH_OK);
    ASSERT_TRUE(AwaitRequest(v1.SegmentPath(2)));
    ASSERT_EQ(host.Seek(5000), DASH_OK);
    EXPECT_TRUE(PlaysFrom(5));
}

TEST_F(TwoPeriods, OnlyTheLastOfManySeeksCounts)
{
    ASSERT_EQ(host.Open(url), DASH_OK);
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * i));
        ASSERT_EQ(host.Seek(i * 3700 % 8000), DASH_OK);
    }
    ASSERT_EQ(host.Seek(3000), DASH_OK);
    EXPECT_TRUE(PlaysFrom(3));
}

TEST_F(EndToEnd, AStartInAPeriodWithoutSubtitlesGetsThoseOfTheNext)
{
    const Track v2 = Video("v2"), v3 = Video("v3"), s3 = Subtitles("s3");
    const Presentation presentation{{Period{{Video("v1"), Subtitles("s1")}}, Period{{v2}}, Period{{v3, s3}}}};
    ASSERT_EQ(host.Open(Publish(origin, presentation), kClipMs), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v2, v3, s3}));
}

TEST_F(TwoPeriods, AnInvalidSpeedLeavesPlaybackAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(host.Open(url, 0, {}, nan), DASH_ERROR_INVALID_SPEED);
    ASSERT_EQ(host.Open(url), DASH_OK);
    for (float speed : {0.0f, 16.5f, -16.5f, nan, infinity, -infinity}) {
        EXPECT_EQ(host.Seek(5000, {}, speed), DASH_ERROR_INVALID_SPEED) << speed;
        EXPECT_EQ(DashStreamSetSpeed(host.Id(), 5, speed), DASH_ERROR_INVALID_SPEED) << speed;
    }
    EXPECT_TRUE(PlaysFrom(0));
}

TEST_F(TwoPeriods, SetSpeedCountsInSeconds)
{
    ASSERT_EQ(host.Open(url), DASH_OK);
    ASSERT_EQ(DashStreamSetSpeed(host.Id(), 6, -16.0f), DASH_OK);
    EXPECT_TRUE(PlaysFrom(6));
}

}  // namespace
}  // namespace e2e
