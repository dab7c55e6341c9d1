// Where a live presentation is joined, by whose clock, and what the host can ask and choose about its window.
#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr int64_t kToleranceMs = LiveOrigin::kToleranceMs;
// Has 64 bits, so that products such as a month in milliseconds, 2'592'000'000, still fit.
constexpr int64_t kDaySec = 24 * 60 * 60;

auto IsBetween(int64_t lowMs, int64_t highMs)
{
    return AllOf(testing::Ge(lowMs), testing::Le(highMs));
}

// offsetSec is how far the origin's clock is ahead of the host's: with 3600, a start at 12:00 by
// the origin is one at 11:00 by the host. timeRequests lists the methods of the requests for
// kTimePath in their order, and is empty where none may come.
struct ClockRow {
    const char* name;
    Timing timing;
    int64_t offsetSec;
    std::vector<std::string> timeRequests;
};

using ServerClock = LiveTable<ClockRow>;

TEST_P(ServerClock, DecidesWhereTheLiveEdgeIs)
{
    const ClockRow& row = GetParam();
    LivePresentation channel = Channel();
    channel.timing = row.timing;
    // Where the manifest names a timing method, the Date header that comes with it is sent a day
    // wrong, so a client that went by the header would miss the bounds below by 86'400 s. Without
    // such a method the header is what the host has to go by, and stays right.
    if (row.timing != Timing::None)
        OnRequest(kManifestPath, [](const Request&, Response& response) { *response.date += kDaySec; });
    ASSERT_EQ(Open(channel, "", {kEdgeMs / 1000, row.offsetSec}), DASH_OK);

    // Taking off the availability start gives the scale of kEdgeMs. The query comes before NowMs()
    // is read for elapsedMs, so that the upper bound is no earlier than the answer.
    const int64_t serverMs = Ask(DashGetSyncUTCTime) - live.AvailabilityStartSec() * 1000;
    const int64_t elapsedMs = live.NowMs() - kEdgeMs + kToleranceMs;
    const int64_t localStartMs = (live.AvailabilityStartSec() - row.offsetSec) * 1000;
    EXPECT_THAT(serverMs - kEdgeMs, IsBetween(0, elapsedMs));
    EXPECT_THAT(StartMs() + *channel.delayMs - kEdgeMs, IsBetween(0, elapsedMs));
    // This query answers by the host's clock, hence the comparison with the start less the offset.
    EXPECT_THAT(Ask(DashGetAvailabilityStartTime) - localStartMs, IsBetween(-kToleranceMs, elapsedMs));
    EXPECT_TRUE(PlaysOut());

    // Looked at after playback has ended, so that a request for the time repeated along the way
    // would show as well.
    std::vector<std::string> methods;
    for (const Request& request : live.Http().Requests(kTimePath)) methods.push_back(request.method);
    EXPECT_EQ(methods, row.timeRequests);
}

INSTANTIATE_TEST_SUITE_P(Live, ServerClock,
                         testing::Values(ClockRow{"DateHeader", Timing::None, 400 * kDaySec, {}},
                                         ClockRow{"HttpHead", Timing::HttpHead, -400 * kDaySec, {"HEAD"}},
                                         ClockRow{"HttpXsDate", Timing::HttpXsDate, 3600, {"GET"}},
                                         ClockRow{"HttpIso", Timing::HttpIso, -3600, {"GET"}},
                                         ClockRow{"Direct", Timing::Direct, 30 * kDaySec, {}}),
                         RowName());

struct AddressingRow {
    const char* name;
    LiveAddressing addressing;
};

using FutureStart = LiveTable<AddressingRow>;

TEST_P(FutureStart, IsAwaitedAndPlayedFromItsFirstSample)
{
    // The clock stands three seconds before the availability start. The delay must not pull the
    // start below 0, and PlaysTo() has to sit through the wait for the first segment.
    ASSERT_EQ(Open(Channel(GetParam().addressing), "", {-3}), DASH_OK);
    ASSERT_TRUE(PlaysTo(1000));
    EXPECT_EQ(StartMs(), 0);
    EXPECT_TRUE(PlaysOut());
}

INSTANTIATE_TEST_SUITE_P(Live, FutureStart,
                         testing::Values(AddressingRow{"Number", LiveAddressing::Number},
                                         AddressingRow{"Timeline", LiveAddressing::Timeline}),
                         RowName());

TEST_F(Live, TheDefaultDelayIsKeptInsideAShorterWindow)
{
    LivePresentation channel = Channel();
    channel.delayMs.reset();
    channel.windowMs = 10'000;
    ASSERT_EQ(Open(channel), DASH_OK);
    // With the 10 s window the start may lie at most 10 s behind the edge at publication, and must
    // lie at least 5 s behind the present.
    EXPECT_THAT(StartMs(), IsBetween(kEdgeMs - channel.windowMs, live.NowMs() - channel.windowMs / 2));
    EXPECT_TRUE(PlaysOut());
}

using Attributes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// An attribute without a value is taken out of the MPD element; one with a value replaces what is
// there.
struct PlacingRow {
    const char* name;
    LiveAddressing addressing;
    Attributes attributes;  // of every manifest
    int openResult = DASH_OK;
    std::string children = {};
};

using Placing = LiveTable<PlacingRow>;

// Without a start in time the live edge cannot be found, and a delay beyond what is on offer finds nothing to play.
TEST_P(Placing, EndsInMediaOrInAnError)
{
    const PlacingRow& row = GetParam();
    // The hook goes by the path alone, so refreshes are changed like the first manifest. Each
    // attribute is applied to the body that the one before it left, which lets a row change
    // several.
    OnRequest(kManifestPath, [&](const Request&, Response& response) {
        for (const auto& [name, value] : row.attributes)
            response.SetBody(WithMpdAttribute(*response.body, name, value));
    });
    LivePresentation channel = Channel(row.addressing);
    // Takes away the channel's own delay, so that the one under test comes from the row.
    channel.delayMs.reset();
    channel.children = row.children;
    ASSERT_EQ(Open(channel), row.openResult);
    if (row.openResult != DASH_OK) return;

    // As deep as the window, or the timeline where there is no window, lets it.
    EXPECT_THAT(StartMs(), IsBetween(kEdgeMs - channel.windowMs, kEdgeMs - channel.windowMs / 2));
    ASSERT_TRUE(PlaysTo(StartMs() + 2000));
    // Unlike Plays(), PlaysTo() does not look at refusals. A start this deep is where a segment
    // could expire before it is fetched, so they are checked here.
    EXPECT_THAT(live.Refusals(), IsEmpty());
}

// The delays of the rows that open are all longer than the channel's 30 s window. Each therefore
// has to start between 30 s and 15 s behind the edge, also where the manifest no longer names the
// window.
INSTANTIATE_TEST_SUITE_P(
    Live, Placing,
    testing::Values(PlacingRow{"NoAvailabilityStart",
                               LiveAddressing::Number,
                               {{"availabilityStartTime", {}}},
                               DASH_ERROR_MPD_PARSE},
                    PlacingRow{"UnreadableAvailabilityStart",
                               LiveAddressing::Number,
                               {{"availabilityStartTime", "soon"}},
                               DASH_ERROR_MPD_PARSE},
                    PlacingRow{"ThousandYearDelay", LiveAddressing::Number, {{"suggestedPresentationDelay", "P1000Y"}}},
                    PlacingRow{"ThousandYearDelayWithoutWindow",
                               LiveAddressing::Timeline,
                               {{"suggestedPresentationDelay", "P1000Y"}, {"timeShiftBufferDepth", {}}}},
                    PlacingRow{"DelayBeyondTheTimeline",
                               LiveAddressing::Timeline,
                               {{"suggestedPresentationDelay", "PT100S"}, {"timeShiftBufferDepth", {}}}},
                    PlacingRow{"ThousandYearLatency",
                               LiveAddressing::Number,
                               {},
                               DASH_OK,
                               R"(<ServiceDescription id="0"><Latency max="1100000000"/></ServiceDescription>)"}),
    RowName());

TEST_F(Live, QueriesDescribeThePresentationAndItsWindow)
{
    LivePresentation channel = Channel();
    // A Period start other than 0 tells the two times apart: the availability start is expected
    // without these 20 s, and periodStart with them.
    channel.periods[0].startMs = 20'000;
    channel.children = "<mrsUrl>http://mrs.invalid/</mrsUrl>";
    ASSERT_EQ(Open(channel), DASH_OK);
    const int64_t availabilityStartMs = live.AvailabilityStartSec() * 1000;

    EXPECT_EQ(Ask(DashGetIsLiveStream), 1u);
    // A duration that the manifest does not name is answered with -1, here and in the JSON below.
    EXPECT_EQ(Ask(DashGetMediaPresentationDuration), -1);
    EXPECT_EQ(Ask(DashGetTimeShiftBufferDepth), 30'000);
    EXPECT_EQ(Ask(DashGetMaxSegmentDuration), 1000u);
    EXPECT_EQ(Ask(DashGetIsValidLiveSegment), 1u);
    const DashStartDateInfo date = Ask(DashGetStartDate);
    EXPECT_TRUE(date.isLive == 1 && date.availabilityStartTime == availabilityStartMs && date.periodStart == 20'000);
    EXPECT_EQ(TakeText(Ask(DashGetMpdJsonInfo)),
              R"({"type":1,"minBufferTime":-1,"suggestpresentationDelay":3000,"availabilityStartTime":)" +
                  std::to_string(availabilityStartMs) +
                  R"(,"minimumUpdatePeriod":1000,"timeShiftBufferDepth":30000,"mediaPresentationDuration":-1,)"
                  R"("periodStart":20000,"mrsUrl":"http://mrs.invalid/","periodId":"first"})");

    const int64_t firstWindowStartMs = Ask(DashGetStartPosition);
    EXPECT_THAT(firstWindowStartMs + 30'000, IsBetween(kEdgeMs, live.NowMs() + kToleranceMs));

    // The engine has fetched this much, so its clock has come this far.
    constexpr int64_t kLaterMs = kEdgeMs + 2000;
    ASSERT_TRUE(PlaysTo(kLaterMs));
    int64_t startMs = 0, endMs = 0;
    EXPECT_EQ(DashGetLiveDuration(host->Id(), &startMs, &endMs), DASH_OK);
    const int64_t durationMs = Ask(DashGetDuration);
    // Built after the queries above, so that its upper bound is not earlier than the moment they
    // were answered.
    const auto isNow = IsBetween(kLaterMs, live.NowMs() + kToleranceMs);
    EXPECT_THAT(startMs + 30'000, isNow);
    // The end stays one segment of 1 s short of the present: at 100'000 the window would run from
    // 70'000 to 99'000.
    EXPECT_EQ(endMs, startMs + 29'000);
    EXPECT_THAT(durationMs, isNow);
    EXPECT_GE(Ask(DashGetDownloadBufferDuration), kLaterMs - 1000);
    // Two seconds on, this answer is still the first one, while the start from DashGetLiveDuration
    // has moved with the clock.
    EXPECT_EQ(Ask(DashGetStartPosition), firstWindowStartMs);
}

TEST_F(Live, AStartAndASeekInsideTheWindowAreTakenAsTheyAre)
{
    // Segments are 1 s long, so a start 9500 ms behind the edge begins with the segment that holds
    // it, 10'000 ms behind. The seek below is likewise taken from 5500 back to 6000.
    ASSERT_EQ(host->Open(live.Publish(Channel(LiveAddressing::Timeline)), kEdgeMs - 9500), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 1000));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, kEdgeMs - 10'000)));

    // The streams now wait for the timeline to grow.
    ASSERT_EQ(host->Seek(kEdgeMs - 5500), DASH_OK);
    EXPECT_EQ(StartMs(), kEdgeMs - 6000);
    EXPECT_TRUE(PlaysOut());
}

// A long time-shift window costs the manifest's few lines, at the open and at each refresh, and is addressed by time
// without being counted out segment by segment.
TEST_F(Live, AMonthLongWindowOpensAndIsSeekedAcross)
{
    constexpr int64_t kMonthMs = 30 * kDaySec * 1000;
    // The channel is a month and 100 s old, so its window is full and begins 100 s after the
    // availability start.
    const LiveClock clock{kMonthMs / 1000 + 100};
    const int64_t edgeMs = clock.ageSec * 1000;
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.windowMs = kMonthMs;
    ASSERT_EQ(Open(channel, "", clock), DASH_OK);
    EXPECT_EQ(Ask(DashGetTimeShiftBufferDepth), kMonthMs);
    ASSERT_TRUE(PlaysTo(edgeMs));

    // This is 160'000, a minute after the window's start at 100'000. The start moves on with the
    // clock, and would overtake a position right beside it before its segments were fetched.
    const int64_t earlyMs = edgeMs - kMonthMs + 60'000;
    ASSERT_EQ(host->Seek(earlyMs), DASH_OK);
    ASSERT_TRUE(PlaysTo(earlyMs + 2000));
    EXPECT_EQ(Played(kVideo).back().startMs, earlyMs);
}

TEST_F(Live, AnOpenWithoutAStartJoinsBehindTheEdgeWhateverTheOpenBeforeIt)
{
    LivePresentation channel = Channel();
    // Differs from the 20 s of the first open, so a start that was carried over to the second one
    // would fall outside the bounds.
    channel.delayMs = 10'000;
    ASSERT_EQ(host->Open(live.Publish(channel), kEdgeMs - 20'000), DASH_OK);
    ASSERT_EQ(host->Open(live.Publish(channel)), DASH_OK);
    EXPECT_THAT(StartMs() + *channel.delayMs, IsBetween(kEdgeMs, live.NowMs() + kToleranceMs));
}

using Rejoin = LiveTable<AddressingRow>;

// Back at the edge by the presentation's delay, as the open joined, where the segments are already there.
TEST_P(Rejoin, ComesAsSoonAsTheJoinOfAnOpen)
{
    ASSERT_EQ(Open(Channel(GetParam().addressing)), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    ASSERT_EQ(host->Seek(kEdgeMs - 10'000), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs - 9000));

    const auto seekedAt = std::chrono::steady_clock::now();
    // -1 stands for the live edge less the delay, not for a position.
    ASSERT_EQ(host->Seek(-1), DASH_OK);
    // Read after the seek, so that the wait ends with the first bytes that come because of it.
    const size_t keptBytes = host->Bytes(kVideo).size();
    ASSERT_TRUE(host->PullUntil([&] { return host->Bytes(kVideo).size() > keptBytes; }));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seekedAt);
    // Before scaling, the limit is half a segment, so a rejoin that first waited for a whole new
    // segment would exceed it.
    EXPECT_LT(tookMs, testsupport::Scaled(std::chrono::milliseconds(500)));
    EXPECT_THAT(StartMs() + 3000 - kEdgeMs, IsBetween(0, live.NowMs() - kEdgeMs + kToleranceMs));
    EXPECT_TRUE(PlaysOut());
}

INSTANTIATE_TEST_SUITE_P(Live, Rejoin,
                         testing::Values(AddressingRow{"Number", LiveAddressing::Number},
                                         AddressingRow{"Timeline", LiveAddressing::Timeline}),
                         RowName());

TEST_F(Live, ASeekToWhatHasExpiredFailsUntilTheHostSeeksAgain)
{
    // Keeps the attempts few, so that the 404 reaches the host soon.
    host->Set("MaxDownloadRetryCount", 1);
    ASSERT_EQ(Open(Channel()), DASH_OK);
    // The seek itself is accepted. That its target has expired shows in the validity query, and
    // then as the error that ends the pull.
    ASSERT_EQ(host->Seek(10'000), DASH_OK);
    EXPECT_EQ(Ask(DashGetIsValidLiveSegment), 0u);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_HTTP_404);
    // Each() also holds for an empty list, so the list must be shown to have entries.
    EXPECT_THAT(live.Refusals(), AllOf(Not(IsEmpty()), Each(HasSubstr("expired"))));

    ASSERT_EQ(host->Seek(kEdgeMs - 5000), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, kEdgeMs - 5000)));
}

TEST_F(Live, AnEventThatHasTurnedStaticIsSeekedLikeAnyOther)
{
    ASSERT_EQ(Open(Channel()), DASH_OK);
    // Has to come first: it ends the channel, after which the presentation is no longer live and
    // its duration is the end of the last sample.
    ASSERT_TRUE(PlaysOut());
    const int64_t endMs = Played(kVideo).back().endMs;
    EXPECT_EQ(Ask(DashGetIsLiveStream), 0u);
    EXPECT_EQ(Ask(DashGetDuration), endMs);

    ASSERT_EQ(host->Seek(endMs - 10'000), DASH_OK);
    EXPECT_TRUE(Plays(kVideo, {{"v", endMs - 10'000, endMs}}));
}

}  // namespace
}  // namespace e2e
