// A live stream that runs out before any of its media has come fails, where an end would tell the host it has all.
#include <atomic>
#include <functional>
#include <memory>

#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::ElementsAre;
using testing::Field;

// Moves every timeline of the manifest by so much.
void ShiftTimelines(Response& response, int64_t byMs)
{
    std::string manifest = *response.body;
    const std::string attribute = " t=\"";
    for (size_t at = manifest.find(attribute); at != std::string::npos; at = manifest.find(attribute, at + 1)) {
        const size_t value = at + attribute.size();
        const size_t end = manifest.find('"', value);
        manifest.replace(value, end - value, std::to_string(std::stoll(manifest.substr(value, end - value)) + byMs));
    }
    response.SetBody(manifest);
}

// A short update period ends the wait through refreshes that bring nothing; an hour's must not keep it waiting.
class NothingToPlay : public Live, public testing::WithParamInterface<int64_t> {
protected:
    LivePresentation TimelineChannel() const
    {
        LivePresentation channel = Channel(LiveAddressing::Timeline);
        channel.updatePeriodMs = GetParam();
        return channel;
    }

    // Serves the channel's first manifest 12 s stale, as a cache may; `later` may change each answer after it, the
    // next being the first. Answers how many manifests were served.
    std::shared_ptr<std::atomic<int>> ServeStaleFirst(const LivePresentation& channel,
                                                      std::function<void(int, Response&)> later = {})
    {
        auto served = std::make_shared<std::atomic<int>>(0);
        OnRequest(kManifestPath, [this, channel, served, later](const Request&, Response& response) {
            const int count = (*served)++;
            if (count == 0) {
                response.SetBody(channel.Manifest(live.AvailabilityStartSec(), live.NowMs() - 12'000));
            } else if (later) {
                later(count, response);
            }
        });
        return served;
    }
};

INSTANTIATE_TEST_SUITE_P(UpdatePeriod, NothingToPlay, testing::Values(1000, 3'600'000));

TEST_P(NothingToPlay, AClockThatRunsAheadOfTheManifestFailsThePlayback)
{
    LivePresentation channel = TimelineChannel();
    channel.timing = Timing::HttpIso;
    OnRequest(kTimePath, [](const Request&, Response& response) {
        *response.date += 3600;
        response.SetBody(DateTime(*response.date));
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
}

TEST_P(NothingToPlay, ATimelineThatLiesBeforeTheWindowFailsThePlayback)
{
    OnRequest(kManifestPath, [](const Request&, Response& response) { ShiftTimelines(response, -100'000); });
    ASSERT_EQ(Open(TimelineChannel()), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
}

// A first manifest that a cache serves so stale that the live position lies beyond its timeline's reach: the refresh
// that this asks for at once lists what was missing.
TEST_P(NothingToPlay, AFirstManifestThatLagsFarBehindPlaysAfterTheRefresh)
{
    const LivePresentation channel = TimelineChannel();
    ServeStaleFirst(channel);
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, StartMs())));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::startMs, StartMs())));
}

// A refresh that cannot be read counts as one that failed: the stream asks again, and the next lists what was missing.
TEST_P(NothingToPlay, AFirstManifestThatLagsPlaysAfterARefreshThatCannotBeRead)
{
    const LivePresentation channel = TimelineChannel();
    ServeStaleFirst(channel, [](int count, Response& response) {
        if (count == 1) response.SetBody("<MPD");
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, StartMs())));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::startMs, StartMs())));
}

// The refresh that such a stream asks for fails, and so do the next ones: the host hears of it within seconds,
// whatever the update period, and the origin is not asked more often than the refresh floor allows.
TEST_P(NothingToPlay, AFirstManifestThatLagsAndCannotBeRefreshedFailsThePlayback)
{
    const LivePresentation channel = TimelineChannel();
    const auto served = ServeStaleFirst(channel, [](int, Response& response) { response.status = 503; });
    ASSERT_EQ(Open(channel), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
    EXPECT_LE(served->load(), 6);
}

// As a packager writes a later Period that gives its timeline the times of the whole presentation, but no
// presentationTimeOffset: by the manifest's arithmetic every segment of it lies far after its start.
class PeriodOutsideItsTimeline : public NothingToPlay {
protected:
    static constexpr int64_t kBoundaryMs = kEdgeMs - 1000;
    static constexpr int64_t kAfterMs = kBoundaryMs + 4000;

    int OpenWithOffsets(bool offsets, const std::string& attributes = {}, bool periodAfter = false)
    {
        LivePresentation channel = TimelineChannel();
        channel.attributes = attributes;
        channel.periods[0].endMs = kBoundaryMs;
        channel.periods.push_back({SetsOf({{kVideo, "v2"}, {kAudio, "a2"}}), "second", kBoundaryMs});
        if (periodAfter) {
            channel.periods[1].endMs = kAfterMs;
            channel.periods.push_back({SetsOf({{kVideo, "v3"}, {kAudio, "a3"}}), "third", kAfterMs});
        }
        if (!offsets) {
            const std::string offset = Attribute("presentationTimeOffset", kBoundaryMs);
            OnRequest(kManifestPath, [offset](const Request&, Response& response) {
                std::string manifest = *response.body;
                for (size_t at = manifest.find(offset); at != std::string::npos; at = manifest.find(offset))
                    manifest.erase(at, offset.size());
                response.SetBody(manifest);
            });
        }
        return Open(channel);
    }
};

INSTANTIATE_TEST_SUITE_P(UpdatePeriod, PeriodOutsideItsTimeline, testing::Values(1000, 3'600'000));

TEST_P(PeriodOutsideItsTimeline, FailsSoonAfterThePeriodBeforeIt)
{
    ASSERT_EQ(OpenWithOffsets(false), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_LT(live.NowMs(), kBoundaryMs + 10'000);
    EXPECT_THAT(Played(kVideo), ElementsAre(Stretch{"v", StartMs(), kBoundaryMs}));
    EXPECT_THAT(Played(kAudio), ElementsAre(Stretch{"a", StartMs(), kBoundaryMs}));
}

// Where the manifest names an end, one that came after none of the Period's media would tell the host it had it all.
TEST_P(PeriodOutsideItsTimeline, FailsAlsoInAPresentationWithADuration)
{
    ASSERT_EQ(OpenWithOffsets(false, DurationAttribute("mediaPresentationDuration", kEdgeMs + 60'000)), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_THAT(Played(kVideo), ElementsAre(Stretch{"v", StartMs(), kBoundaryMs}));
}

// A Period after it does not hide the media that it lacks.
TEST_P(PeriodOutsideItsTimeline, FailsAlsoWithAPeriodAfterIt)
{
    ASSERT_EQ(OpenWithOffsets(false, {}, /*periodAfter=*/true), DASH_OK);
    const auto hasEnteredTheThird = [this] {
        const Samples samples = host->SamplesOf(kVideo);
        return !samples.empty() && live.Identify({samples.back()})[0].trackId == "v3";
    };
    // Each stream fails at its own edge, after what it has buffered, so audio's answer may come after video's.
    const auto bothAnswered = [this] { return host->Result(kVideo) != DASH_OK && host->Result(kAudio) != DASH_OK; };
    EXPECT_FALSE(host->PullUntil([&] { return hasEnteredTheThird() || bothAnswered(); }) && hasEnteredTheThird());
    EXPECT_EQ(host->Result(kVideo), DASH_ERROR_MPD_PARSE);
    EXPECT_EQ(host->Result(kAudio), DASH_ERROR_MPD_PARSE);
    EXPECT_THAT(Played(kVideo), ElementsAre(Stretch{"v", StartMs(), kBoundaryMs}));
}

TEST_P(PeriodOutsideItsTimeline, PlaysOnWithItsOffsets)
{
    ASSERT_EQ(OpenWithOffsets(true), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    const auto from = [](const char* id) {
        return testing::AllOf(Field(&Stretch::trackId, id), Field(&Stretch::startMs, kBoundaryMs));
    };
    EXPECT_THAT(Played(kVideo), ElementsAre(Stretch{"v", StartMs(), kBoundaryMs}, from("v2")));
    EXPECT_THAT(Played(kAudio), ElementsAre(Stretch{"a", StartMs(), kBoundaryMs}, from("a2")));
}

}  // namespace
}  // namespace e2e
