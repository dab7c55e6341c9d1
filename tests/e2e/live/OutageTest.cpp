// An origin that is gone for longer than the time-shift window: the host gets the lost segment's error, or plays on,
// and a seek to -1 plays the live edge again.
#include <atomic>
#include <chrono>
#include <memory>

#include "e2e/live/Live.h"

namespace e2e {
namespace {

struct OutageRow {
    const char* name;
    int64_t outageMs;
    bool onlyTheManifest;  // so that the streams wait at their timeline's end, asking for nothing
};

using Outage = LiveTable<OutageRow>;

TEST_P(Outage, EndsWithTheLiveEdgePlayingAgain)
{
    const OutageRow& row = GetParam();
    const int64_t outageMs = row.outageMs;
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    for (LiveSet& set : channel.periods[0].sets) set.tracks[0].media.segmentMs = 2000;
    channel.windowMs = 10'000;
    channel.delayMs.reset();
    auto downFromMs = std::make_shared<std::atomic<int64_t>>(kNever);
    live.SetHook([this, downFromMs, row](const Request& request, Response& response) {
        const int64_t nowMs = live.NowMs();
        if (row.onlyTheManifest && request.path != kManifestPath) return;
        if (nowMs >= *downFromMs && nowMs < *downFromMs + row.outageMs) response.hangUp = true;
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 2000));
    *downFromMs = live.NowMs();
    const int64_t backMs = *downFromMs + outageMs;

    // Plays on past the outage, or fails with the status of the segment that the window has lost meanwhile.
    const auto playedPast = [&](int64_t timeMs) {
        const Samples samples = host->SamplesOf(kVideo);
        return !samples.empty() && static_cast<int64_t>(samples.back().decodeTime) >= timeMs;
    };
    const auto failed = [&] { return host->Result(kVideo) != DASH_OK; };
    // Through the outage, as long as it lasts, and then no longer than the rule on silence allows. Where only the
    // manifest is gone the streams wait all through it, so the wait is the outage's on top of the usual deadline.
    const bool through = host->PullUntil([&] { return live.NowMs() > backMs || failed(); }, Host::kPullBytes,
                                         std::chrono::milliseconds(outageMs) + testsupport::kDeadline);
    ASSERT_TRUE(through || failed()) << "a stall at " << live.NowMs();
    const bool settled = host->PullUntil([&] { return playedPast(backMs) || failed(); });
    ASSERT_TRUE(settled || failed()) << "a stall at " << live.NowMs();
    if (playedPast(backMs)) return;
    // The segments that failed in the outage, or the one that the window has lost meanwhile.
    if (row.onlyTheManifest) {
        EXPECT_EQ(host->Result(kVideo), DASH_ERROR_HTTP_404);
    } else {
        EXPECT_THAT(host->Result(kVideo), testing::AnyOf(DASH_ERROR_TRANSFER, DASH_ERROR_HTTP_404));
    }
    // As a host does that seeks once the channel is back.
    ASSERT_TRUE(WaitUntil([&] { return live.NowMs() > backMs + 2000; }, std::chrono::milliseconds(outageMs + 10'000)));
    const int64_t seekMs = live.NowMs();
    ASSERT_EQ(host->Seek(-1), DASH_OK);
    EXPECT_TRUE(PlaysTo(seekMs));
}

INSTANTIATE_TEST_SUITE_P(Live, Outage,
                         testing::Values(OutageRow{"TenSeconds", 10'000, false},
                                         OutageRow{"SixteenSeconds", 16'000, false},
                                         OutageRow{"AMinute", 60'000, false},
                                         OutageRow{"SixteenSecondsOfTheManifest", 16'000, true},
                                         OutageRow{"AMinuteOfTheManifest", 60'000, true}),
                         RowName());

using OutageOfTheManifest = Live;

// The manifest held has not been fetched for longer than its update period, and the timeline it lists is gone from the
// server by the time the next regular refresh would come: a seek to -1 plays from the manifest of the moment.
TEST_F(OutageOfTheManifest, ASeekToTheLiveEdgePlaysTheCurrentManifest)
{
    constexpr int64_t kUpdatePeriodMs = 20'000;  // longer than the window
    constexpr int64_t kSegmentMs = 2000;
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    for (LiveSet& set : channel.periods[0].sets) set.tracks[0].media.segmentMs = kSegmentMs;
    channel.windowMs = 10'000;
    channel.updatePeriodMs = kUpdatePeriodMs;
    channel.delayMs.reset();
    auto down = std::make_shared<std::atomic<bool>>(false);
    live.SetHook([down](const Request& request, Response& response) {
        if (request.path == kManifestPath && *down) response.hangUp = true;
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 2000));
    *down = true;
    const int64_t downFromMs = live.NowMs();
    // Through a regular refresh, which fails, and on past the window.
    ASSERT_TRUE(WaitUntil([&] { return live.NowMs() > downFromMs + kUpdatePeriodMs + 2000; },
                          std::chrono::milliseconds(kUpdatePeriodMs + 10'000)));

    *down = false;
    const int64_t seekMs = live.NowMs();
    ASSERT_EQ(host->Seek(-1), DASH_OK);
    // Some of what the manifest of the moment lists, which a regular refresh would come too late for.
    ASSERT_TRUE(PlaysTo(seekMs - 2 * kSegmentMs));
    // From the live edge at the seek, in the window of that moment, rather than from a later manifest's.
    for (DashStreamType type : {kVideo, kAudio}) {
        const Samples samples = host->SamplesOf(type);
        const auto firstMs = static_cast<int64_t>(samples.front().decodeTime);
        EXPECT_GE(firstMs, seekMs - channel.windowMs - LiveOrigin::kToleranceMs) << type;
        EXPECT_LE(firstMs, seekMs + LiveOrigin::kToleranceMs) << type;
    }
}

}  // namespace
}  // namespace e2e
