// What the end-to-end tests cannot reach: the engine under a stopped clock, and its operations that are not exported.
#include <gtest/gtest.h>

#include "engine/CDashEngine.h"
#include "support/Origin.h"
#include "support/Platform.h"
#include "support/Wait.h"

namespace dashengine {
namespace {

// The same instant as 2022-06-28T00:00:00Z, which LiveWindow writes into its manifest as
// availabilityStartTime; change both together.
constexpr int64_t kAvailabilityStartMs = 1656374400000;

// Members are destroyed in reverse order, so the engine goes before the origin that it fetches
// from and the device root.
class Engine : public testing::Test {
protected:
    // Opens a manifest with two video Representations in segments of 2 s, and does not play it.
    void Open(const std::string& mpdAttributes)
    {
        origin.Serve("/m.mpd", R"(<MPD profiles="urn:mpeg:dash:profile:isoff-live:2011" )" + mpdAttributes + R"(>
            <Period start="PT5S"><AdaptationSet mimeType="video/mp4" codecs="avc1.42c01e">
              <SegmentTemplate duration="2" media="$Number$.m4s" initialization="init.m4s"/>
              <Representation id="a" bandwidth="100"/><Representation id="b" bandwidth="200"/>
            </AdaptationSet></Period></MPD>)");
        engine = CDashEngine::Create(1);
        ASSERT_TRUE(engine->Init());
        engine->UpdateSetting(R"({"streaming": {"L1ServerTimeUs": 0}})");
        ASSERT_EQ(engine->BeginOpen(origin.Url("/m.mpd").c_str()), kErrNone);
        // Opening goes on in the background, so EndOpen is polled until it has a result. The
        // assertion below asks once more, which relies on a finished result staying readable.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return engine->EndOpen() != CDashEngine::kStillOpening; }));
        ASSERT_EQ(engine->EndOpen(), kErrNone);
    }

    testsupport::FakeDeviceRoot root;
    testsupport::Origin origin;
    CDashEngine::Ptr engine;
};

TEST(PredictorSampleCount, GrowsWithTheBuffer)
{
    // The count is not monotonic: it drops from 12 to 10 just past 6000, then jumps to 20 at 8000,
    // so both sides of each step are pinned.
    const std::pair<int32_t, int> byBuffer[] = {{-1, 3}, {1500, 3}, {6000, 12}, {6001, 10}, {7999, 10}, {8000, 20}};
    for (const auto& [bufferedMs, count] : byBuffer) EXPECT_EQ(PredictorSampleCount(9999, bufferedMs, 0), count);
    EXPECT_EQ(PredictorSampleCount(10000, 0, 250), 30);
}

TEST_F(Engine, LiveWindow)
{
    // With a 2 s segment, 1000.999 s elapsed counts as 1000 s: the end is 1000 - 2 = 998 s and the
    // start 1000 - 30 = 970 s. Neither falls below 0. Without a depth the start is the Period's 5
    // s, and at 6 s elapsed the end, 6 - 2 = 4 s, is raised to it.
    const struct {
        const char* attributes;
        int64_t elapsedMs, startMs, endMs;
    } cases[] = {
        {R"(timeShiftBufferDepth="PT30S")", 1000'999, 970'000, 998'000},
        {R"(timeShiftBufferDepth="PT30S")", 10'000, 0, 8'000},
        {R"(timeShiftBufferDepth="PT30S")", -20'000, 0, 0},
        {R"(mediaPresentationDuration="PT60S")", 100'000, 5'000, 60'000},
        {"", 6'000, 5'000, 5'000},
    };
    for (const auto& c : cases) {
        // Set before Open and kept for the whole iteration, so that opening and the query see the
        // same time.
        const testsupport::FakeClock clock(kAvailabilityStartMs + c.elapsedMs);
        Open(std::string(R"(type="dynamic" availabilityStartTime="2022-06-28T00:00:00Z" )") + c.attributes);
        // No row expects -1, so an output left unwritten shows up.
        int64_t startMs = -1;
        int64_t endMs = -1;
        ASSERT_TRUE(engine->GetLiveDuration(&startMs, &endMs));
        EXPECT_EQ(std::pair(startMs, endMs), std::pair(c.startMs, c.endMs)) << c.attributes << ' ' << c.elapsedMs;
    }
}

TEST_F(Engine, PausesPinsAndQuits)
{
    // Only the manifest gets through; any other answer stalls, so no media arrives while the
    // states below are checked.
    origin.SetHook([](const testsupport::Request& request, testsupport::Response& response) {
        if (request.path == "/m.mpd") return;
        response.SetBody("never");
        response.stallAfter = 0;
    });
    Open(R"(type="static" mediaPresentationDuration="PT60S")");
    ASSERT_EQ(engine->SeekAndPlay(1.0f, 0, 0, -1, -1), kErrNone);

    // Resume reports false when nothing is paused.
    EXPECT_FALSE(engine->Resume());
    EXPECT_TRUE(engine->Pause());
    EXPECT_FALSE(engine->IsPlay());
    EXPECT_TRUE(engine->Resume());
    EXPECT_TRUE(engine->IsPlay());

    // Two Representations leave 0 and 1 as valid indices. The refused 2 must not disturb automatic
    // switching, while the accepted 1 turns it off.
    EXPECT_FALSE(engine->SetCurrentStream(2));
    EXPECT_TRUE(engine->GetEnableSwitch());
    EXPECT_TRUE(engine->SetCurrentStream(1));
    EXPECT_FALSE(engine->GetEnableSwitch());

    engine->Quit();
    // A repeated Quit must be harmless.
    engine->Quit();
    char byte = 0;
    // Starts at 1 so that the 0 expected below proves GetData wrote it.
    unsigned size = 1;
    const int type = DASH_STREAM_VIDEO;
    EXPECT_EQ(engine->GetData(1, &byte, &size, &type), kErrAborted);
    EXPECT_EQ(size, 0u);
}

// The log tells what the host was left with.
TEST(Api, TheDurationQueriesLogTheirValueAlsoWhenTheyFail)
{
    const testsupport::FakeDeviceRoot root;
    const testsupport::LogCapture log;
    constexpr int kId = 1;
    ASSERT_EQ(DashStreamInit(kId), DASH_OK);
    // Nothing has been opened, so both queries fail. Each gets its own preset value, which ties
    // each log line to its call.
    int64_t ms = 1234;
    EXPECT_EQ(DashGetDuration(kId, &ms), DASH_ERROR);
    ms = 5678;
    EXPECT_EQ(DashGetTimeLineStartTime(kId, &ms), DASH_ERROR);
    EXPECT_EQ(DashStreamClose(kId), DASH_OK);
    EXPECT_TRUE(log.Contains("DashGetDuration =1234"));
    EXPECT_TRUE(log.Contains("DashGetTimeLineStartTime =5678"));
}

}  // namespace
}  // namespace dashengine
