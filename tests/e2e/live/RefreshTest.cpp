// Following a live presentation through its refreshes to its end, with no sample missing or repeated.
#include <memory>
#include <mutex>

#include "e2e/live/Live.h"
#include "support/Files.h"
#include "support/Mp4Builder.h"

namespace e2e {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;
using testsupport::Emsg;

// Changes what a live manifest says while a host plays it, then compares the stretches that came
// out with the times at which the media should begin and end. A typical test opens a channel,
// plays to a known time and changes the channel through live.Change or a manifest hook. It then
// fixes the end with live.End and checks the streams with Plays. Where a switch has no time known
// in advance, it is read from the first stretch played, so the checks still demand that the next
// begins exactly there.
constexpr char kDashEventScheme[] = "urn:mpeg:dash:event:2012";

// Nothing says when its timeline grows, so the engine looks again now and then rather than wait for ever.
TEST_F(Live, AChannelWithoutAnUpdatePeriodPlaysOnPastItsFirstTimeline)
{
    // Hooked before the open, so that the first manifest lacks the attribute as the later ones do.
    OnRequest(kManifestPath, [](const Request&, Response& response) {
        response.SetBody(WithMpdAttribute(*response.body, "minimumUpdatePeriod", std::nullopt));
    });
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 1000));
    // A gap would split the video into two stretches, so a single one means that nothing is
    // missing. Its end is left open, as play is still going on.
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, StartMs())));
}

// A refresh cannot move the presentation in time, so the open's start holds.
TEST_F(Live, ARefreshWithoutAnAvailabilityStartIsPlayedByTheOpensOne)
{
    OnRequest(kManifestPath, [](const Request& request, Response& response) {
        // Attempts count from 1, which is the open's own fetch: that one keeps its start, and the
        // refreshes lose theirs.
        if (request.attempt > 1)
            response.SetBody(WithMpdAttribute(*response.body, "availabilityStartTime", std::nullopt));
    });
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    EXPECT_TRUE(PlaysOut());
    EXPECT_THAT(host->Events(DASH_EVENT_MPD_RELOAD_FAILED), IsEmpty());
}

// An on-demand presentation whose segment asks for a refresh, which answers a live manifest. Without a start in time
// that has no live edge to join, and the refresh fails as any that cannot be used does on demand, where it would
// otherwise wait for ever; with one it gives the presentation its start.
struct TurnRow {
    const char* name;
    bool withStart;
};

using TurnedDynamic = EndToEndTable<TurnRow>;

TEST_P(TurnedDynamic, NeedsAStartInTime)
{
    const bool withStart = GetParam().withStart;
    Track video = Video("v", 80'000, 6);
    // In front of the second segment, so that play has begun from the on-demand manifest before
    // anything asks for a refresh.
    video.media.segments[1] =
        Emsg({kDashEventScheme, "1", "2026-01-01T00:00:00Z", 1000, 1000}) + video.media.segments[1];
    // A minute back, against a duration of six seconds: the presentation ended 54 seconds ago, so
    // all its segments are available as soon as the manifest turns dynamic.
    const int64_t startSec = time(nullptr) - 60;
    const std::string start = DateTime(startSec);
    origin.SetHook([=](const Request& request, Response& response) {
        // The first answer stays on demand; from the second on the manifest is dynamic.
        if (request.path != kManifestPath || request.attempt == 1) return;
        const std::string manifest = WithMpdAttribute(*response.body, "type", "dynamic");
        // A live presentation ends by its duration.
        response.SetBody(withStart ? WithMpdAttribute(WithMpdAttribute(manifest, "availabilityStartTime", start),
                                                      "mediaPresentationDuration", "PT6S")
                                   : manifest);
    });
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    if (withStart) {
        EXPECT_TRUE(Delivers(host, {video}));
    } else {
        EXPECT_EQ(host.PullToEnd(), DASH_ERROR_MPD_PARSE);
    }
    // The two events exclude each other: a refresh that cannot be used is reported as failed and
    // leaves the type as it was, and one that can be used reports the new type alone.
    EXPECT_THAT(host.Events(DASH_EVENT_MPD_RELOAD_FAILED), SizeIs(withStart ? 0 : 1));
    EXPECT_THAT(host.Events(DASH_EVENT_MPD_TYPE_CHANGED), SizeIs(withStart ? 1 : 0));
    DashStartDateInfo date{};
    ASSERT_EQ(DashGetStartDate(host.Id(), &date), DASH_OK);
    const int64_t startMs = date.availabilityStartTime;  // the record is packed
    // The start goes into the manifest in whole seconds and comes back in milliseconds. Without
    // one the date stays 0, as for the presentation that was opened.
    EXPECT_EQ(startMs, withStart ? startSec * 1000 : 0);
}

INSTANTIATE_TEST_SUITE_P(, TurnedDynamic, testing::Values(TurnRow{"WithoutAStart", false}, TurnRow{"WithAStart", true}),
                         RowName());

struct UpdatePeriodRow {
    const char* name;
    // An XML duration, put into the manifest as it stands. Both rows lie below the floor of half a
    // second: PT0.1S is 100 ms.
    const char* updatePeriod;
};

using EagerUpdatePeriod = LiveTable<UpdatePeriodRow>;

// The origin is shared by a whole audience, so however often the manifest asks to be fetched, it is fetched no more
// than twice a second, and never twice at once.
TEST_P(EagerUpdatePeriod, IsFetchedNoMoreThanTwiceASecond)
{
    // Guards the arrivals, which the origin's hook appends to while the test goes on.
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    OnRequest(kManifestPath, [&](const Request&, Response& response) {
        response.SetBody(WithMpdAttribute(*response.body, "minimumUpdatePeriod", GetParam().updatePeriod));
        const std::lock_guard<std::mutex> guard(lock);
        arrivals.push_back(std::chrono::steady_clock::now());
    });
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 3000));

    // Held to the end of the test, so that a request arriving during the checks waits in the hook
    // instead of growing the vector under them.
    const std::lock_guard<std::mutex> guard(lock);
    // The gap after the open's own fetch is left out below, so four arrivals leave two gaps to
    // measure.
    ASSERT_GE(arrivals.size(), 4u);
    const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(arrivals.back() - arrivals[1]).count();
    // A little early at the origin, as the time a request takes on its way varies.
    constexpr int64_t kFloorMs = 500, kJitterMs = 100;
    // From the second arrival on, n arrivals have n - 2 gaps, each of at least 400 ms with the
    // jitter taken off. Ten arrivals are eight gaps, so they must span 3200 ms or more.
    EXPECT_LE(static_cast<int64_t>(arrivals.size()) - 2, spanMs / (kFloorMs - kJitterMs));
    auto shortestGap = std::chrono::steady_clock::duration::max();
    // The count above is an average, which a long pause could hide a burst in; the shortest gap
    // shows it. This starts at the second arrival too.
    for (size_t i = 1; i + 1 < arrivals.size(); ++i) shortestGap = std::min(shortestGap, arrivals[i + 1] - arrivals[i]);
    EXPECT_GE(shortestGap, std::chrono::milliseconds(kFloorMs - kJitterMs));
}

INSTANTIATE_TEST_SUITE_P(Live, EagerUpdatePeriod,
                         testing::Values(UpdatePeriodRow{"Zero", "PT0S"}, UpdatePeriodRow{"Tenth", "PT0.1S"}),
                         RowName());

struct ChannelRow {
    const char* name;
    LiveAddressing addressing;
    int segmentMs = 1000;
    int width = 160;
    // How long the channel has been on the air at the open, and so the time of its live edge then.
    int64_t ageSec = kEdgeMs / 1000;
};

using Following = LiveTable<ChannelRow>;

// Plays beyond the edge of the open, then to the end, and checks that the refreshes on the way
// cost neither a sample nor a second initialization.
TEST_P(Following, GoesOnUntilARefreshTurnsThePresentationStatic)
{
    const ChannelRow& row = GetParam();
    LivePresentation channel = Channel(row.addressing);
    // Appended, so that sets[0] stays the video's, which the width below is meant for.
    channel.periods[0].sets.push_back(SetsOf({{kSubtitle, "s", 8000}})[0]);
    for (LiveSet& set : channel.periods[0].sets) set.tracks[0].media.segmentMs = row.segmentMs;
    channel.periods[0].sets[0].tracks[0].width = row.width;
    ASSERT_EQ(Open(channel, "", {row.ageSec}), DASH_OK);

    ASSERT_TRUE(PlaysTo(row.ageSec * 1000 + 4000));
    const int64_t startMs = StartMs();
    ASSERT_TRUE(PlaysOut());
    // The end is not known to the test beforehand, so the subtitles are held to the one that the
    // video reached.
    EXPECT_TRUE(Plays(kSubtitle, {{"s", startMs, Played(kVideo)[0].endMs}}));
    EXPECT_THAT(host->Events(DASH_EVENT_MPD_TYPE_CHANGED), ElementsAre(IsBareEvent(0, 0)));
    // A stream set up anew by a refresh would fetch its initialization segment again.
    EXPECT_THAT(live.Http().Requests("/v/init.mp4"), SizeIs(1));
}

// At 1'600'000'000 seconds, segments of one second are numbered in the order of 1.6 billion, and
// times in milliseconds reach 1.6 million million, far beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Live, Following,
    testing::Values(ChannelRow{"Number", LiveAddressing::Number}, ChannelRow{"Timeline", LiveAddressing::Timeline},
                    ChannelRow{"NumberedTimeline", LiveAddressing::NumberedTimeline},
                    // Longer than the origin's tolerance, so that asking for an unfinished one shows.
                    ChannelRow{"LongSegments", LiveAddressing::Number, 2000},
                    ChannelRow{"SampleGroups", LiveAddressing::Timeline, 1000, 3840},
                    ChannelRow{"FiftyYearsOfNumbers", LiveAddressing::Number, 1000, 160, 1'600'000'000},
                    ChannelRow{"FiftyYearsOfTimeline", LiveAddressing::Timeline, 1000, 160, 1'600'000'000}),
    RowName());

// When the manifest tells of a boundary between two Periods, counted from that boundary.
struct BoundaryRow {
    const char* name;
    LiveAddressing addressing;
    // Negative is ahead of the boundary: -3000 is listed as soon as the change is made, and 2000
    // comes two seconds after the boundary has passed.
    int64_t endListedMs;
    int64_t successorListedMs;
};

using NewPeriod = LiveTable<BoundaryRow>;

// Sets a boundary a few seconds ahead, lets the manifest tell of it early, in two steps or late,
// and expects the same result: the old Period up to the boundary and the new one from there.
TEST_P(NewPeriod, IsEnteredAtItsFirstSample)
{
    const BoundaryRow& row = GetParam();
    LivePresentation channel = Channel(row.addressing);
    ASSERT_EQ(Open(channel), DASH_OK);
    int64_t boundaryMs = 0;
    live.Change([&](LivePresentation& changed) {
        // Rounded down to a whole second, where segments of one second meet: at 61'400 the
        // boundary is 64'000. A listing from -3000 is then from 61'000, already past.
        boundaryMs = live.NowMs() / 1000 * 1000 + 3000;
        changed.periods[0].endMs = boundaryMs;
        changed.periods[0].endListedFromMs = boundaryMs + row.endListedMs;
        changed.periods.push_back({SetsOf({{kVideo, "v2"}, {kAudio, "a2"}}), "second", boundaryMs, kNever,
                                   boundaryMs + row.successorListedMs});
    });
    // Into the second Period before the end is fixed, so that the boundary is crossed while the
    // channel is still open.
    ASSERT_TRUE(PlaysTo(boundaryMs + 1000));
    const int64_t startMs = StartMs(), endMs = live.End();
    // In the late rows the first Period looks open for two seconds past the boundary, and still
    // none of its media may come out beyond it.
    EXPECT_TRUE(Plays(kVideo, {{"v", startMs, boundaryMs}, {"v2", boundaryMs, endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", startMs, boundaryMs}, {"a2", boundaryMs, endMs}}));
}

// In the EndFirst rows the manifest shows, until a second past the boundary, a Period that has
// ended and no successor. The engine has to wait there rather than take it for the end of the
// presentation.
INSTANTIATE_TEST_SUITE_P(Live, NewPeriod,
                         testing::Values(BoundaryRow{"NumberAhead", LiveAddressing::Number, -3000, -3000},
                                         BoundaryRow{"TimelineAhead", LiveAddressing::Timeline, -3000, -3000},
                                         BoundaryRow{"NumberEndFirst", LiveAddressing::Number, -3000, 1000},
                                         BoundaryRow{"TimelineEndFirst", LiveAddressing::Timeline, -3000, 1000},
                                         BoundaryRow{"NumberLate", LiveAddressing::Number, 2000, 2000},
                                         BoundaryRow{"TimelineLate", LiveAddressing::Timeline, 2000, 2000}),
                         RowName());

using EitherAddressing = LiveTable<ChannelRow>;

// Runs through three Periods, the middle one with video alone. Audio and subtitles must stop at
// the break and resume at the third Period's start, while the video goes on without a gap.
TEST_P(EitherAddressing, AStreamThatOnePeriodLacksComesBackInTheNext)
{
    const Synthetic text{kSubtitle, "s", 8000};
    const int64_t breakMs = kEdgeMs + 1000, backMs = kEdgeMs + 3000, endMs = kEdgeMs + 5000;
    LivePresentation channel = Channel(GetParam().addressing);
    // The last value of the third Period is when it gets listed: at its own start, so that the
    // streams missing from the break cannot know beforehand that they will come back.
    channel.periods = {{SetsOf({kLiveVideo, kLiveAudio, text}), "before", 0, breakMs},
                       {SetsOf({{kVideo, "silent"}}), "break", breakMs, backMs},
                       {SetsOf({kLiveVideo, kLiveAudio, text}), "after", backMs, endMs, backMs}};
    // The end is part of the channel from the start, so Plays needs no call of live.End.
    channel.staticFromMs = endMs;
    const int64_t startMs = kEdgeMs - 2000;
    // Opened at a set time rather than at the live edge, so that the expected stretches follow
    // from constants.
    ASSERT_EQ(host->Open(live.Publish(channel), startMs), DASH_OK);
    EXPECT_TRUE(Plays(kVideo, {{"v", startMs, breakMs}, {"silent", breakMs, backMs}, {"v", backMs, endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", startMs, breakMs}, {"a", backMs, endMs}}));
    EXPECT_TRUE(Plays(kSubtitle, {{"s", startMs, breakMs}, {"s", backMs, endMs}}));
}

// Replaces the one video Representation during play, and checks that the new one carries on
// exactly where the old one stops, with the audio undisturbed.
TEST_P(EitherAddressing, ARepresentationThatComesTakesOverFromOneThatGoes)
{
    ASSERT_EQ(Open(Channel(GetParam().addressing)), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    // The manifest is slow to arrive, so that the engine first asks for a segment that is gone.
    OnRequest(kManifestPath, [](const Request&, Response& response) { response.delay = std::chrono::seconds(1); });
    live.Change([](LivePresentation& changed) { changed.periods[0].sets[0] = SetsOf({{kVideo, "new", 90'000}})[0]; });
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_NEW_BITRATE));

    // The switch falls wherever the refresh caught the stream, so its time is taken from what was
    // played. The new stretch has to begin at that same time, without gap or overlap.
    const int64_t startMs = StartMs(), endMs = live.End(), switchMs = Played(kVideo).at(0).endMs;
    EXPECT_TRUE(Plays(kVideo, {{"v", startMs, switchMs}, {"new", switchMs, endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", startMs, endMs}}));
}

TEST_P(EitherAddressing, ADurationEndsAPresentationThatStaysDynamic)
{
    ASSERT_EQ(Open(Channel(GetParam().addressing)), DASH_OK);
    int64_t endMs = 0;
    live.Change([&](LivePresentation& changed) {
        // On a segment boundary, between one and two seconds ahead: at 61'700 the end is 63'000.
        changed.periods[0].endMs = endMs = live.NowMs() / 1000 * 1000 + 2000;
        // The presentation is not made static, so the duration is what tells the engine of the
        // end.
        changed.attributes = DurationAttribute("mediaPresentationDuration", endMs);
    });
    EXPECT_TRUE(Plays(kVideo, {{"v", StartMs(), endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", StartMs(), endMs}}));
}

INSTANTIATE_TEST_SUITE_P(Live, EitherAddressing,
                         testing::Values(ChannelRow{"Number", LiveAddressing::Number},
                                         ChannelRow{"Timeline", LiveAddressing::Timeline}),
                         RowName());

// Lets the engine ask for a segment that will not be made, and only then tells it of the end: the
// failed request must not count as an error.
TEST_F(Live, TheSegmentAfterTheLastMayBeAskedForBeforeARefreshTellsOfTheEnd)
{
    const LivePresentation channel = Channel();
    ASSERT_EQ(Open(channel), DASH_OK);
    // The manifest would tell of this end a minute late, so for now the engine takes the next
    // segment to be on its way.
    const int64_t endMs = live.End(/*lateMs=*/60'000);
    ASSERT_TRUE(WaitUntil([&] { return !live.Http().Requests(channel.SegmentPath(kLiveVideo, endMs)).empty(); }));
    // After the request has been seen, since an end listed sooner could keep the engine from
    // making it. This brings the news forward from the minute above.
    live.Change([&](LivePresentation& changed) { changed.staticFromMs = changed.periods[0].endListedFromMs = endMs; });

    EXPECT_TRUE(Plays(kVideo, {{"v", StartMs(), endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", StartMs(), endMs}}));
}

// Until a refresh lists the next segment there is nothing to do, so the engine thread rests rather than look for it.
TEST_F(Live, AStreamThatWaitsForARefreshLetsTheEngineThreadRest)
{
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    // Long enough between refreshes for the streams to run out of listed segments and wait.
    channel.updatePeriodMs = 4000;
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 1000));
    // A thread that stays blocked adds no sleeps to its count, while one that polls goes to sleep
    // again and again. Downloads wake it too, so the sampling is repeated until one span of 100 ms
    // passes without a change.
    EXPECT_TRUE(WaitUntil([] {
        const uint64_t before = testsupport::SleepsOfThreads("DASHEngine");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return testsupport::SleepsOfThreads("DASHEngine") == before;
    }));
    // The rest must end with the next refresh: six seconds are more than one update period.
    EXPECT_TRUE(PlaysTo(StartMs() + 6000));
}

// An encoder that has died, while the manifest names no end: all that was made comes out, and then an error.
TEST_F(Live, ATimelineThatStopsGrowingFailsAfterItsMedia)
{
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    for (LiveSet& set : channel.periods[0].sets) set.tracks[0].media.segmentMs = 500;
    ASSERT_EQ(Open(channel), DASH_OK);
    // An hour late, so no manifest fetched during the test tells of the end.
    const int64_t endMs = live.End(/*lateMs=*/3'600'000);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    // Compared whole, up to the very end: the error may not cost any media made before it.
    EXPECT_THAT(Played(kVideo), ElementsAre(Stretch{"v", StartMs(), endMs}));
    EXPECT_THAT(Played(kAudio), ElementsAre(Stretch{"a", StartMs(), endMs}));
}

// Subtitles may say nothing for longer than the rule on silence allows, while the channel goes on.
TEST_F(Live, SubtitlesThatFallSilentWaitWhileVideoAndAudioPlayOn)
{
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.periods[0].sets.push_back(SetsOf({{kSubtitle, "s", 8000}})[0]);
    // Shared with the hook, which keeps both alive for as long as it is installed.
    auto frozen = std::make_shared<std::string>();
    auto lock = std::make_shared<std::mutex>();
    OnRequest(kManifestPath, [frozen, lock](const Request&, Response& response) {
        std::string manifest = *response.body;
        // The first timeline entry behind the subtitles' id; the other streams' timelines are left
        // to grow.
        const size_t at = manifest.find("<S ", manifest.find(Attribute("id", "s")));
        const size_t end = manifest.find("/>", at) + 2;
        const std::lock_guard guard(*lock);
        // The first manifest's entry is kept and put in place of the later ones, so the subtitles'
        // timeline stays as it was at the open. The length includes the two characters of the
        // closing mark.
        if (frozen->empty()) *frozen = manifest.substr(at, end - at);
        manifest.replace(at, end - at, *frozen);
        response.SetBody(manifest);
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 32'000));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, StartMs())));
    // The subtitles, too: waiting for media is not a failure while the other streams go on.
    for (DashStreamType type : {kVideo, kAudio, kSubtitle}) EXPECT_EQ(host->Result(type), DASH_OK) << type;
}

TEST_F(Live, AVideoSetThatARefreshAddsLeavesTheOnePlayingAsItIs)
{
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 1000));
    live.Change([](LivePresentation& changed) {
        changed.periods[0].sets.push_back(SetsOf({{kVideo, "w", 90'000}})[0]);
    });
    // Counted from after the change: on a timeline, segments this late are listed only by a
    // manifest fetched since, so the added set has been seen by then.
    ASSERT_TRUE(PlaysTo(live.NowMs() + 3000));

    const int64_t endMs = live.End();
    EXPECT_TRUE(Plays(kVideo, {{"v", StartMs(), endMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", StartMs(), endMs}}));
}

// Opens with limits that leave one of two Representations, adds one inside them and one above, and
// expects the limits to hold for the newcomers as well.
TEST_F(Live, BitrateLimitsOutlastARefreshThatBringsARepresentation)
{
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.periods[0].sets[0].tracks.push_back({{kVideo, "low", 40'000}});
    // Of 40'000 and 80'000, the limits let through the second alone. Of the two that the refresh
    // adds, 90'000 passes and 200'000 does not.
    ASSERT_EQ(Open(channel, "|BITRATES=70000~100000"), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 1000));
    live.Change([](LivePresentation& changed) {
        changed.periods[0].sets[0].tracks.push_back({{kVideo, "allowed", 90'000}});
        changed.periods[0].sets[0].tracks.push_back({{kVideo, "high", 200'000}});
    });

    std::vector<unsigned long> bitrates(8);
    uint32_t count = 0;
    // One bitrate is available before the refresh, so a count above one shows that it has been
    // taken in.
    ASSERT_TRUE(host->PullUntil(
        [&] { return DashGetAvailableBitrates(host->Id(), bitrates.data(), 8, &count) == DASH_OK && count > 1; }));
    // Cut to what was filled in, as the matcher compares the number of elements too.
    bitrates.resize(count);
    EXPECT_THAT(bitrates, ElementsAre(80'000, 90'000));

    // Leaves the new Representation as the one allowed, which forces the switch checked below.
    DashSetBitrates(host->Id(), 90'000);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_NEW_BITRATE));
    const int64_t endMs = live.End(), switchMs = Played(kVideo).at(0).endMs;
    EXPECT_TRUE(Plays(kVideo, {{"v", StartMs(), switchMs}, {"allowed", switchMs, endMs}}));
    EXPECT_THAT(host->Events(DASH_EVENT_VARIANT_INFO), SizeIs(2));
}

// Plays a segment list to its end, lets several refreshes bring the same list again, and checks
// that no sample comes twice.
TEST_F(EndToEnd, ALivePeriodOfUnknownDurationIsNotPlayedAgainWhenItsListRunsOut)
{
    Track video = Video("v");
    video.addressing = Addressing::List;
    ServeTrack(origin, video);
    const std::string attributes = Attribute("availabilityStartTime", DateTime(time(nullptr) - 10)) +
                                   DurationAttribute("minimumUpdatePeriod", 500);
    // The comment makes every refresh a new manifest.
    origin.SetHook([=](const Request& request, Response& response) {
        if (request.path != kManifestPath) return;
        const std::string period = Element("Period", DurationAttribute("start", 0), Xml(AdaptationSet(video)));
        response.SetBody(MpdElement("dynamic", attributes, period + "<!--" + std::to_string(request.attempt) + "-->"));
    });
    ASSERT_EQ(host.Open(origin.Url(kManifestPath)), DASH_OK);
    ASSERT_TRUE(host.PullUntil([&] { return host.SamplesOf(kVideo).size() >= video.SamplesOf().size(); }));
    // Counted once all samples are out, so that the three refreshes awaited next find the list
    // used up.
    const size_t refreshes = host.Events(DASH_EVENT_CHECK_STREAMS).size();
    ASSERT_TRUE(host.PullUntil([&] { return host.Events(DASH_EVENT_CHECK_STREAMS).size() >= refreshes + 3; }));
    EXPECT_TRUE(host.SamplesOf(kVideo) == video.SamplesOf());
}

// A channel whose manifest is refreshed only when a segment asks for it, as the video's does at one time.
LivePresentation WithDashEvent(int64_t segmentStartMs, uint64_t delta)
{
    LivePresentation channel = Channel();
    LiveSet& video = channel.periods[0].sets[0];
    video.children = Element("InbandEventStream", Scheme(kDashEventScheme, "1"));
    video.tracks[0].boxes = [=](int64_t startMs) {
        // Compared for equality, so the time given has to be the start of a segment, or the
        // message is never sent. With a timescale of 1000, delta is in milliseconds from that
        // start.
        return startMs == segmentStartMs ? Emsg({kDashEventScheme, "1", "2026-01-01T00:00:00Z", 1000, delta}) : "";
    };
    return channel;
}

TEST_F(Live, AnInbandMessageIsWhatRefreshesTheManifestOnceItAnnouncesThem)
{
    constexpr int64_t kStartMs = kEdgeMs - 2000, kMessageMs = kEdgeMs + 2000, kBoundaryMs = kMessageMs + 1000;
    LivePresentation channel = WithDashEvent(kMessageMs, 1000);
    ASSERT_EQ(host->Open(live.Publish(channel), kStartMs), DASH_OK);
    // After the open, so that the manifest in hand knows nothing of the second Period. The message
    // is what makes the engine fetch the one that does.
    live.Change([&](LivePresentation& changed) {
        changed.periods[0].endMs = kBoundaryMs;
        changed.periods.push_back({SetsOf({{kVideo, "v2"}, {kAudio, "a2"}}), "second", kBoundaryMs});
    });
    ASSERT_TRUE(PlaysTo(kBoundaryMs + 1000));
    EXPECT_THAT(Played(kVideo),
                ElementsAre(Stretch{"v", kStartMs, kBoundaryMs}, Field(&Stretch::startMs, kBoundaryMs)));

    const std::vector<Request> log = live.Http().Requests();
    const auto isFor = [](std::string path) { return [path](const Request& request) { return request.path == path; }; };
    // The search starts behind the first request, the open's own manifest. The second manifest
    // must come later in the log than the segment with the message.
    EXPECT_GT(std::find_if(log.begin() + 1, log.end(), isFor(kManifestPath)),
              std::find_if(log.begin(), log.end(), isFor(channel.SegmentPath(kLiveVideo, kMessageMs))));
    // The open's and the message's: a regular refresh would make it more.
    EXPECT_THAT(live.Http().Requests(kManifestPath), SizeIs(2));
    // The scheme is meant for the engine itself, so the host hears nothing of its streams or
    // events.
    EXPECT_THAT(host->Events(DASH_EVENT_EVENTSTREAM_INFO), IsEmpty());
    EXPECT_THAT(host->Events(DASH_EVENT_EVENT_INFO), IsEmpty());
}

TEST_F(Live, AnInbandMessageEndsThePresentation)
{
    constexpr int64_t kStartMs = kEdgeMs - 2000, kMessageMs = kEdgeMs + 1000;
    // A delta of 0 puts the end at the start of the segment that carries the message.
    ASSERT_EQ(host->Open(live.Publish(WithDashEvent(kMessageMs, 0)), kStartMs), DASH_OK);
    // The message arrives within a video segment, which still plays whole, a second beyond the end
    // that it announces.
    EXPECT_TRUE(Plays(kVideo, {{"v", kStartMs, kMessageMs + 1000}}));
    // The audio's segment of that time may or may not have been begun.
    EXPECT_THAT(Played(kAudio), ElementsAre(testing::AnyOf(Stretch{"a", kStartMs, kMessageMs},
                                                           Stretch{"a", kStartMs, kMessageMs + 1000})));
    // The duration reported is the announced end, not the later time that the video ran to.
    EXPECT_EQ(Ask(DashGetMediaPresentationDuration), kMessageMs);
}

}  // namespace
}  // namespace e2e
