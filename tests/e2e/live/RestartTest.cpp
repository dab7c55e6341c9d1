// An encoder that dies and restarts: for a while the manifest stays as it was, then its packager publishes a new
// timeline from a new availability start, and writes over the old segment files with media whose times begin again.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::Le;
using testing::SizeIs;

constexpr int kSegmentMs = 2000;
// Much further into its timeline than the new encoder will be for a while.
constexpr int64_t kAgeAtOpenSec = 30;
constexpr auto kDeadEncoder = std::chrono::seconds(4);

struct RestartRow {
    const char* name;
    std::optional<int64_t> delayMs;
    int64_t updatePeriodMs;
};

using Restart = LiveTable<RestartRow>;

// Numbered from 1 at every start, in the same folders whichever encoder made the media.
LivePresentation Encoder(const RestartRow& row, const std::string& generation)
{
    std::vector<LiveSet> sets;
    for (Synthetic media : {kLiveVideo, kLiveAudio}) {
        const std::string folder = media.id;
        media.id += generation;
        media.segmentMs = kSegmentMs;
        sets.push_back({{LiveTrack{media, {}, {}, 160, folder}}});
    }
    LivePresentation channel{{LivePeriod{sets, "live"}}, LiveAddressing::NumberedTimeline};
    channel.windowMs = 60'000;
    channel.updatePeriodMs = row.updatePeriodMs;
    channel.delayMs = row.delayMs;
    return channel;
}

// The manifest that the origin answered when frozen, for as long as it stays so.
struct Freezer {
    std::mutex lock;
    bool frozen = false;
    std::string manifest;

    void Apply(Response& response)
    {
        const std::lock_guard guard(lock);
        if (!frozen) return;
        if (manifest.empty()) manifest = *response.body;
        response.SetBody(manifest);
    }
    void Set(bool on)
    {
        const std::lock_guard guard(lock);
        frozen = on;
        manifest.clear();
    }
};

TEST_P(Restart, IsRejoinedAtTheNewLiveEdgeAndNoStreamEnds)
{
    const RestartRow& row = GetParam();
    auto freezer = std::make_shared<Freezer>();
    OnRequest(kManifestPath, [freezer](const Request&, Response& response) { freezer->Apply(response); });
    ASSERT_EQ(host->Open(live.Publish(Encoder(row, ""), {kAgeAtOpenSec}), -1), DASH_OK);
    ASSERT_TRUE(PlaysTo(kAgeAtOpenSec * 1000 + kSegmentMs));

    freezer->Set(true);
    std::this_thread::sleep_for(kDeadEncoder);
    live.Publish(Encoder(row, "2"), {0});
    freezer->Set(false);

    // Until both streams hand out what the new encoder made, some way into its timeline.
    size_t seenBytes = 0;
    const auto isRestarted = [&](DashStreamType type) {
        const Samples samples = host->SamplesOf(type);
        if (samples.empty()) return false;
        const Stretches last = live.Identify({samples.back()});
        return last[0].trackId.back() == '2' && last[0].endMs >= 3 * kSegmentMs;
    };
    ASSERT_TRUE(host->PullUntil([&] {
        const size_t bytes = host->Bytes(kVideo).size() + host->Bytes(kAudio).size();
        return std::exchange(seenBytes, bytes) != bytes && isRestarted(kVideo) && isRestarted(kAudio);
    })) << "video "
        << testing::PrintToString(Played(kVideo)) << " answers " << host->Result(kVideo);

    // As a seek to the live edge would, by the first refresh that tells of the restart.
    const auto rejoined = [&](const char* id) {
        return AllOf(Field(&Stretch::trackId, id), Field(&Stretch::startMs, Le(row.updatePeriodMs)));
    };
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::trackId, "v"), rejoined("v2")));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::trackId, "a"), rejoined("a2")));
    // The demuxer hears of the new times, and the host of where the rejoin began, as after a seek.
    const Stretches video = Played(kVideo);
    ASSERT_THAT(video, SizeIs(2));
    const auto startOf = [](const Stretch& stretch) {
        const auto ns = static_cast<uint64_t>(stretch.startMs) * 1'000'000;
        return StartTimes{ns, ns, false};
    };
    for (DashStreamType type : {kVideo, kAudio})
        EXPECT_THAT(StartTimesIn(host->Bytes(type)), ElementsAre(startOf(video[0]), startOf(video[1]))) << type;
    EXPECT_EQ(StartMs(), video[1].startMs);
    for (DashStreamType type : {kVideo, kAudio}) EXPECT_EQ(host->Result(type), DASH_OK) << type;
    EXPECT_THAT(live.Refusals(), testing::IsEmpty());
}

// Before, during and after an advertisement that each encoder links to alike, by href, start and id, though each has
// its own.
constexpr int64_t kAdMs = 3 * kSegmentMs, kBackMs = 5 * kSegmentMs;
const std::string kLinkPath = "/" + kXlinkFolder + "/ad";

LivePresentation WithAdvertisement(const std::string& generation)
{
    LivePresentation channel = Encoder({"", 3000, 2000}, generation);
    const std::vector<LiveSet> programme = channel.periods[0].sets;
    std::vector<LiveSet> ad = SetsOf({{kVideo, "adv" + generation}, {kAudio, "ada" + generation}});
    for (LiveSet& set : ad) set.tracks[0].media.segmentMs = kSegmentMs;
    channel.periods = {{programme, "before", 0, kAdMs}, {ad, "ad", kAdMs, kBackMs}, {programme, "after", kBackMs}};
    channel.periods[1].remote = true;
    return channel;
}

// The answer to the old timeline's link is no answer for the new one's.
TEST_F(Live, ARestartedTimelineFetchesItsOwnRemotePeriod)
{
    ASSERT_EQ(host->Open(live.Publish(WithAdvertisement(""), {kAgeAtOpenSec}), -1), DASH_OK);
    ASSERT_TRUE(PlaysTo(kAgeAtOpenSec * 1000 + kSegmentMs));
    ASSERT_THAT(live.Http().Requests(kLinkPath), SizeIs(1));

    live.Publish(WithAdvertisement("2"), {0});
    const auto isBack = [&](DashStreamType type, const char* programme) {
        const Samples samples = host->SamplesOf(type);
        if (samples.empty()) return false;
        const Stretch last = live.Identify({samples.back()})[0];
        return last.trackId == programme && last.endMs > kBackMs;
    };
    ASSERT_TRUE(host->PullUntil([&] { return isBack(kVideo, "v2") && isBack(kAudio, "a2"); }))
        << testing::PrintToString(Played(kVideo));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::trackId, "v"), Field(&Stretch::trackId, "v2"),
                                            Stretch{"adv2", kAdMs, kBackMs}, Field(&Stretch::trackId, "v2")));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::trackId, "a"), Field(&Stretch::trackId, "a2"),
                                            Stretch{"ada2", kAdMs, kBackMs}, Field(&Stretch::trackId, "a2")));
    EXPECT_THAT(live.Http().Requests(kLinkPath), SizeIs(2));
}

// The restarted timeline, in a manifest that a cache serves stale, lies far behind its live edge: as after a seek to
// that edge, the host hears that the manifest offers no media there, though the manifest names an end.
TEST_F(Live, ARejoinThatFindsNoMediaFailsThePlayback)
{
    const RestartRow row{"", 3000, 2000};
    auto restarted = std::make_shared<std::optional<LivePresentation>>();
    auto lock = std::make_shared<std::mutex>();
    OnRequest(kManifestPath, [this, restarted, lock](const Request&, Response& response) {
        const std::lock_guard guard(*lock);
        if (*restarted) response.SetBody((*restarted)->Manifest(live.AvailabilityStartSec(), live.NowMs() - 18'000));
    });
    ASSERT_EQ(host->Open(live.Publish(Encoder(row, ""), {kAgeAtOpenSec}), -1), DASH_OK);
    ASSERT_TRUE(PlaysTo(kAgeAtOpenSec * 1000 + kSegmentMs));
    LivePresentation next = Encoder(row, "2");
    next.attributes = DurationAttribute("mediaPresentationDuration", 3'600'000);
    {
        const std::lock_guard guard(*lock);
        live.Publish(next, {kAgeAtOpenSec * 2 / 3});
        *restarted = next;
    }
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::trackId, "v")));
}

// A packager that writes its availability start with a few milliseconds of jitter, here across a second boundary at
// every other refresh: the timeline is the same one, and no stretch of it may play twice.
TEST_F(Live, AnAvailabilityStartThatJittersIsNoRestart)
{
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.updatePeriodMs = 1000;
    auto served = std::make_shared<std::atomic<int>>(0);
    OnRequest(kManifestPath, [this, served](const Request&, Response& response) {
        if ((*served)++ % 2 == 0) return;
        const std::string before = DateTime(live.AvailabilityStartSec() - 1);
        const std::string jittered = before.substr(0, before.size() - 1) + ".999Z";
        response.SetBody(WithMpdAttribute(*response.body, "availabilityStartTime", jittered));
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 12'000));
    EXPECT_GE(served->load(), 4);
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, StartMs())));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::startMs, StartMs())));
}

INSTANTIATE_TEST_SUITE_P(Live, Restart,
                         testing::Values(RestartRow{"DelayRefreshIn5s", 3000, 5000},
                                         RestartRow{"DelayRefreshIn2s", 3000, 2000},
                                         RestartRow{"DefaultDelayRefreshIn5s", std::nullopt, 5000},
                                         RestartRow{"DefaultDelayRefreshIn2s", std::nullopt, 2000}),
                         RowName());

}  // namespace
}  // namespace e2e
