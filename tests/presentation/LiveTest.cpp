// Joining a live presentation by the server's clock, and following it from refresh to refresh.
#include <numeric>
#include <sstream>

#include "presentation/Presentation.h"
#include "util/DashDatetime.h"

namespace presentationtest {
namespace {

using LivePresentation = PresentationTest;

// A live manifest with a single Period from 0 without a stated end. The attributes go to the MPD
// element, not to the Period.
std::string OpenPeriod(const std::string& sets, const std::string& attributes = "")
{
    return Live(attributes, InPeriod("start='PT0S'", sets));
}

TEST_F(LivePresentation, JoinsBehindTheEdgeButInsideTheWindow)
{
    const std::string latency = "<ServiceDescription><Latency max='3000'/></ServiceDescription>";
    // The edge is at 100 s and segments last 2 s. Without a suggestion the delay is 45 s, and 55 s
    // falls into the segment that starts at 54. A Latency maximum of 3 s takes precedence over the
    // suggested 10 s. With a 20 s window, 55 s would lie before the window's start at 80, so
    // joining moves to 82; a 4 s window likewise gives 98. A delay longer than the presentation is
    // held at 0.
    const std::tuple<const char*, std::string, int64_t> cases[] = {
        {"", "", 54'000},
        {"suggestedPresentationDelay='PT10S' timeShiftBufferDepth='PT60S'", "", 90'000},
        {"suggestedPresentationDelay='PT10S'", latency, 94'000},
        {"timeShiftBufferDepth='PT20S'", "", 82'000},
        {"timeShiftBufferDepth='PT4S'", "", 98'000},
        {"suggestedPresentationDelay='PT110S'", "", 0},
    };
    SetLiveEdge(100'000);
    for (const auto& [attributes, children, startMs] : cases) {
        Open(Live(attributes, children + InPeriod("start='PT0S'", Track(kVideo, "v"))));
        // The same position is read in two units, microseconds for the segment and milliseconds
        // for the timeline.
        EXPECT_EQ(m_handler.getSegmentTimeInMPDUs(kVideo), startMs * 1000) << attributes;
        EXPECT_EQ(m_handler.getTimeLineStartTime(), startMs) << attributes;
    }
}

TEST_F(LivePresentation, OnlyJoiningSubtractsTheDelay)
{
    SetLiveEdge(100'000);
    // The position is given, so no delay is subtracted. 70 s is a boundary for the 2 s video
    // segments, but the 3 s audio segments start at 69.
    Open(OpenPeriod(Track(kVideo, "v") + Track(kAudio, "a", Numbered(3000))), 70'000);
    EXPECT_EQ(m_handler.getTimeLineStartTime(), 69'000);  // at an open, the earlier stream
    Seek(70'000);
    EXPECT_EQ(m_handler.getTimeLineStartTime(), 70'000);

    // The flag works once: the first query subtracts the 45 s delay from the edge, and the second
    // returns the edge itself.
    m_handler.setReopenFlag();
    EXPECT_EQ(m_handler.getTimeWithWallclock(), 55'000);
    EXPECT_EQ(m_handler.getTimeWithWallclock(), 100'000);
}

TEST_F(LivePresentation, FetchesASegmentOnceItHasEndedOrWithLowLatencyBegun)
{
    // The property is attached to the video track only, while the expectations are on audio, so
    // one low-latency track changes the rule for the whole presentation.
    const std::string scope = "<SupplementalProperty schemeIdUri='urn:dvb:dash:lowlatency:scope:2019' value='true'/>";
    for (const auto& [property, dueMs] : {std::pair<std::string, int>{"", 6000}, {scope, 4000}}) {
        // Segment 3 spans 4 to 6 s. One millisecond before it is due only the initialisation may
        // be fetched. It is due at its end, 6000, or with low latency at its beginning, 4000.
        SetLiveEdge(dueMs - 1);
        Open(OpenPeriod(Track(kVideo, "v", property + Numbered()) + Track(kAudio, "a")), 4000);
        Play();
        EXPECT_EQ(Fetched(kAudio), "a-init");
        SetLiveEdge(dueMs);
        Play();
        EXPECT_EQ(Fetched(kAudio), "a3");
    }
}

TEST_F(LivePresentation, WaitsForItsStartAndStopsAtItsAvailabilityEnd)
{
    // The presentation is opened 20 s before it starts. Even 1 ms before the start nothing may be
    // selected, not even the initialisation.
    SetLiveEdge(-20'000);
    Open(OpenPeriod(Track(kVideo, "v"), "availabilityEndTime='1970-01-01T00:16:50Z'"));
    SetLiveEdge(-1);
    EXPECT_EQ(Select(kVideo), "");
    SetLiveEdge(2000);
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1");
    // The Period is open and media would go on, but the clock has passed the availability end, so
    // the stream ends instead of waiting for more.
    SetLiveEdge(15'000);
    Play();
    EXPECT_TRUE(HasEnded());
}

TEST_F(LivePresentation, AStreamThatWaitsForAnotherPeriodStopsAtTheAvailabilityEnd)
{
    SetLiveEdge(2000);
    // The Period is finite and nothing follows it, yet the presentation is live: after its 2 s the
    // stream has to wait for a further Period. Only the availability end settles that none will
    // come.
    Open(Live("availabilityEndTime='1970-01-01T00:16:50Z'",
              InPeriod("start='PT0S' duration='PT2S'", Track(kVideo, "v"))));
    Play();
    EXPECT_FALSE(HasEnded());
    SetLiveEdge(15'000);
    Play();
    EXPECT_TRUE(HasEnded());
}

TEST_F(LivePresentation, NoLongerWaitsForItsStartOnceItIsStatic)
{
    const std::string period = InPeriod("start='PT0S'", Track(kVideo, "v"));
    SetLiveEdge(-60'000);
    Open(Live("", period));
    // The start is still 60 s away by the clock, but a static manifest has all its media
    // available, so both segments are fetched at once and the stream ends.
    ASSERT_TRUE(Refresh(Static("mediaPresentationDuration='PT4S'", period)));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1 v2");
    EXPECT_TRUE(HasEnded());
}

TEST_F(LivePresentation, TakesTheClockFromTheServerUnlessTheBroadcastGivesIt)
{
    EXPECT_FALSE(m_handler.checkIfTimeAligned());
    // -1 means that the broadcast gives no time, so the server's 5000 s counts; the gap of 4000
    // shows a local clock at 1000 s. The value 0 sets the gap to 0, which cannot be a leftover
    // because the case before left 4000. 1500999999 us is cut to 1500 s, not rounded, and gives
    // 500.
    for (const auto& [settingUs, gapSec] : {std::pair{"-1", 4000}, {"0", 0}, {"1500999999", 500}}) {
        m_settings.UpdateSettingJson(std::string(R"({"streaming":{"L1ServerTimeUs":)") + settingUs + "}}");
        m_handler.alignLocalWithServerTime(5000);
        EXPECT_EQ(Dashcommon::g_timeGapWithServerSec, gapSec);
    }
    EXPECT_TRUE(m_handler.checkIfTimeAligned());
}

TEST_F(LivePresentation, FollowsASlidingTimelineUntilItTurnsStatic)
{
    SetLiveEdge(100'000);
    // Segments of this timeline are named by their start time. Both known ones are played, after
    // which the stream can only wait for a refresh.
    Open(OpenPeriod(Track(kVideo, "v", Timeline(2))), 0);
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v0 v2000");
    EXPECT_TRUE(m_handler.isWaitingForRefresh());

    EXPECT_FALSE(Refresh("<html/>"));
    // Neither the unreadable text nor the unchanged timeline is to be mistaken for progress. The
    // third refresh slides the window by one segment and so brings 4000, which ends the wait.
    ASSERT_TRUE(Refresh(OpenPeriod(Track(kVideo, "v", Timeline(2)))));
    ASSERT_TRUE(Refresh(OpenPeriod(Track(kVideo, "v", Timeline(2, 2000)))));
    EXPECT_FALSE(m_handler.isWaitingForRefresh());
    // A refresh during a download does not complete it.
    EXPECT_EQ(Select(kVideo), "v4000");
    ASSERT_TRUE(Refresh(OpenPeriod(Track(kVideo, "v", Timeline(2, 4000)))));
    Complete(kVideo);
    Play();
    EXPECT_EQ(Fetched(kVideo), "v6000");

    // The static text lists the timeline from 0 again. What has been played must not be fetched a
    // second time: only 8000 is new, and after it the stream ends.
    ASSERT_TRUE(Refresh(Static("mediaPresentationDuration='PT10S'", InPeriod("", Track(kVideo, "v", Timeline(5))))));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v8000");
    EXPECT_TRUE(HasEnded());
}

TEST_F(LivePresentation, AStartPastTheKnownSegmentsWaitsForThem)
{
    SetLiveEdge(100'000);
    // Tried with an empty timeline and with one that reaches 4 s. In both, 7 s is out of reach,
    // and not even the initialisation is fetched before a refresh makes the start known. Position
    // 7 s then falls into the segment from 6 to 8 s.
    for (int known : {0, 2}) {
        Open(OpenPeriod(Track(kVideo, "v", Timeline(known))), 7000);
        Play();
        EXPECT_EQ(Fetched(kVideo), "");
        EXPECT_TRUE(m_handler.isWaitingForRefresh());
        ASSERT_TRUE(Refresh(OpenPeriod(Track(kVideo, "v", Timeline(5)))));
        Play();
        EXPECT_EQ(Fetched(kVideo), "v-init v6000 v8000");
    }
}

TEST_F(LivePresentation, ATimelineThatStopsGrowingEnds)
{
    const std::string longSegments = Track(kVideo, "v", Timeline(1, 0, 10'000));
    const std::pair<std::string, int> cases[] = {
        {OpenPeriod(longSegments), 14},                                           // 25 s
        {OpenPeriod(Track(kVideo, "v", Timeline(1))), 10},                        // eight segments
        {Live("", InPeriod("start='PT0S' duration='PT10S'", longSegments)), 14},  // no next Period, no duration: 25 s
        {Live("mediaPresentationDuration='PT20S'", InPeriod("start='PT0S' duration='PT10S'", longSegments)),
         4},  // no next Period
        {OpenPeriod(longSegments, "mediaPresentationDuration='PT10S'"), 0},
        // Its timeline will not fill the Period that the duration gives, which ended long ago: no Period after it.
        {OpenPeriod(longSegments, "mediaPresentationDuration='PT11S'"), 4},
    };
    SetLiveEdge(100'000);
    for (const auto& [mpd, expected] : cases) {
        Open(mpd, 0);
        Play();
        // Counts the unchanged refreshes needed until the stream gives up. A failed refresh adds
        // 100, which leaves the loop and misses every expected count; the same bound stops a
        // stream that would never end.
        int refreshes = 0;
        while (!HasEnded() && refreshes < 100) refreshes += Refresh(mpd) ? 1 : 100;
        EXPECT_EQ(refreshes, expected) << mpd;
    }
}

TEST_F(LivePresentation, ATimelineThatHasNotBegunDoesNotEnd)
{
    const std::string mpd = OpenPeriod(Track(kVideo, "v", Timeline(0)));
    SetLiveEdge(-60'000);
    Open(mpd);
    // Thirty refreshes without any growth, more than any case of the previous test survives.
    // Before the presentation's start an empty timeline is normal and must not be counted as
    // stalled.
    for (int64_t edgeMs = -58'000; edgeMs <= 0; edgeMs += 2000) {
        SetLiveEdge(edgeMs);
        ASSERT_TRUE(Refresh(mpd));
    }
    SetLiveEdge(2000);
    ASSERT_TRUE(Refresh(OpenPeriod(Track(kVideo, "v", Timeline(1)))));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v0");
}

TEST_F(LivePresentation, AShortLastSegmentSurvivesTheRefreshThatEndsThePresentation)
{
    SetLiveEdge(2000);
    Open(OpenPeriod(Track(kVideo, "v")), 0);
    Play();
    // The new end leaves only 50 ms of segment 2. It still has to be fetched before the stream
    // ends.
    ASSERT_TRUE(Refresh(Static("mediaPresentationDuration='PT2.05S'", InPeriod("", Track(kVideo, "v")))));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1 v2");
    EXPECT_TRUE(HasEnded());
}

TEST_F(LivePresentation, APeriodAnnouncedEarlyDoesNotCutTheTimelineShort)
{
    // The second Period is announced while the first one's video reaches only 4 of its 6 s. Moving
    // on at once would lose the segment at 4000, which a later refresh adds. The text track stays
    // at a single segment in each Period.
    const auto mpd = [](int videoSegments) {
        return Live(
            "", InPeriod("start='PT0S'", Track(kVideo, "v", Timeline(videoSegments)) + Track(kText, "t", Timeline(1))) +
                    InPeriod("start='PT6S'", Track(kVideo, "w", Timeline(1)) + Track(kText, "u", Timeline(1))));
    };
    SetLiveEdge(4000);
    Open(mpd(2), 0);
    Play();
    // The refresh brings the third video segment and fills the Period, so video may go on to the
    // next one.
    SetLiveEdge(6000);
    ASSERT_TRUE(Refresh(mpd(3)));
    Play();
    // The subtitles never fill the Period, which shows once it is well over.
    SetLiveEdge(8000);
    ASSERT_TRUE(Refresh(mpd(3)));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v0 v2000 v4000 w-init w0");
    EXPECT_EQ(Fetched(kText), "t-init t0 u-init u0");
}

TEST_F(LivePresentation, StreamsThatWaitAtAPeriodsEndGoOnWhereARefreshSays)
{
    // The duration is a parameter because the Period grows while the streams wait at its end. Its
    // text segments last 6 s, so the first one already covers the longer version.
    const auto first = [](const std::string& duration) {
        return InPeriod("start='PT0S' duration='" + duration + "'",
                        Track(kVideo, "v") + Track(kText, "t", Numbered(6000)));
    };
    const std::string second = InPeriod("start='PT6S' duration='PT2S'", Track(kVideo, "w") + Track(kText, "u"));
    SetLiveEdge(100'000);
    Open(Live("", first("PT3S")), 0);
    // Each pass plays to the end of what is known and then waits. The first refresh changes
    // nothing. The second extends the Period to 6 s, and video fetches the initialisation again
    // and then segment 3, while text needs nothing more. The third appends the next Period, and
    // the last drops the one already played.
    for (const std::string& periods : {first("PT3S"), first("PT6S"), first("PT6S") + second, second}) {
        Play();
        EXPECT_TRUE(m_handler.isWaitingForRefresh());
        ASSERT_TRUE(Refresh(Live("", periods)));
    }
    EXPECT_EQ(Fetched(kVideo), "v-init v1 v2 v-init v3 w-init w1");
    EXPECT_EQ(Fetched(kText), "t-init t1 u-init u1");
    EXPECT_FALSE(HasEnded());

    // The duration now equals the end of the Period, 6 + 2 s, so the waiting streams end at the
    // refresh itself, without another Play.
    ASSERT_TRUE(Refresh(Live("mediaPresentationDuration='PT8S'", second)));
    EXPECT_TRUE(HasEnded());
}

// The streams wait at the end of the Period before a remote one until its link answers; what a later text no longer
// links to is not fetched.
TEST_F(LivePresentation, ARemotePeriodIsWaitedForInItsPlace)
{
    const auto remote = [](const std::string& id, const std::string& start) {
        return InPeriod("id='" + id + "' start='" + start + "' xlink:href='" + id + ".xml' xlink:actuate='onLoad'", "");
    };
    const std::string before = InPeriod("start='PT0S'", Track(kVideo, "v", Timeline(2)));
    const std::string after = InPeriod("start='PT8S'", Track(kVideo, "w", Timeline(1)));
    SetLiveEdge(100'000);
    Open(Live("", before), 0);
    // Two linked places now stand between the playing Period and the last one. Video must not skip
    // them and go straight to "w".
    ASSERT_TRUE(Refresh(Live("", before + remote("ad1", "PT4S") + remote("ad2", "PT6S") + after)));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v0 v2000");

    // The later text no longer has ad1. This leaves a gap from 4 to 6 s, and the stream then waits
    // at ad2 instead.
    const std::string latest = Live("", before + remote("ad2", "PT6S") + after);
    ASSERT_TRUE(Refresh(latest));
    Play();
    EXPECT_EQ(Fetched(kVideo), "");
    // The place identifies where the answer belongs and has to be handed back with it. The first
    // link offered is ad2's, so the withdrawn one is no longer asked for.
    std::string url, place;
    m_handler.getXlinkURL(url, &place);
    EXPECT_THAT(url, testing::EndsWith("/ad2.xml"));
    // The answer names no start of its own. It takes the linked Period's place, after which no
    // link is left.
    m_handler.loadXlink(InPeriod("duration='PT2S'", Track(kVideo, "x", Timeline(1))), place);
    EXPECT_FALSE(m_handler.checkIfXlinkContained());

    ASSERT_TRUE(Refresh(latest, /*fetched=*/false));
    Play();
    EXPECT_EQ(Fetched(kVideo), "x-init x0 w-init w0");
    EXPECT_FALSE(HasEnded());
}

// Only a refresh tells a stream beyond its timeline's reach that the manifest is no better: merging the same text again
// for a link's answer does not.
TEST_F(LivePresentation, ALinksAnswerIsNoRefreshForAStreamBeyondReach)
{
    // The timeline covers 20 to 30 s, while joining 2 s behind the edge asks for 98 s, so the
    // stream is beyond reach from the start.
    const std::string mpd = OpenPeriod(Track(kVideo, "v", Timeline(5, 20'000)), "suggestedPresentationDelay='PT2S'");
    SetLiveEdge(100'000);
    Open(mpd);
    Play();
    ASSERT_TRUE(m_handler.isRefreshWanted());
    // Marks the wanted refresh as under way before the text is merged, first as a link's answer
    // and then as a real refresh. Only the second may end the stream.
    m_handler.onRefreshBegun();
    ASSERT_TRUE(Refresh(mpd, /*fetched=*/false));
    Play();
    EXPECT_FALSE(HasEnded());
    ASSERT_TRUE(Refresh(mpd));
    Play();
    EXPECT_TRUE(HasEnded());
}

// A stream that has played on and finds itself beyond its timeline's reach, as when the server's clock falls far behind
// the manifest, well before the end that the manifest names: the media due there is missing, which an end would hide.
TEST_F(LivePresentation, AStreamLeftBeyondReachBeforeANamedEndFails)
{
    const std::string mpd = OpenPeriod(Track(kVideo, "v", Timeline(10)),
                                       "suggestedPresentationDelay='PT2S' mediaPresentationDuration='PT1H'");
    SetLiveEdge(30'000);
    Open(mpd, 0);
    Play();
    ASSERT_EQ(Fetched(kVideo), "v-init v0 v2000 v4000 v6000 v8000 v10000 v12000 v14000 v16000 v18000");
    // The stream stands at 20 s, where its ten segments end, and the edge drops back to 5 s.
    SetLiveEdge(5000);
    ASSERT_TRUE(Refresh(mpd));
    Play();
    ASSERT_TRUE(m_handler.isRefreshWanted());
    // The first refresh made the stream ask for a better manifest. This one answers that request
    // with the same text, which settles that the media will not come.
    m_handler.onRefreshBegun();
    ASSERT_TRUE(Refresh(mpd));
    Play();
    ASSERT_TRUE(HasEnded());
    EXPECT_TRUE(m_handler.endsInFailure(kVideo));
}

// A place whose own link has gone, as one that failed, is not waited at while another link is still pending.
TEST_F(LivePresentation, OnlyAPlaceWhoseLinkIsPendingIsWaitedAt)
{
    const auto remote = [](const std::string& id, const std::string& start) {
        return InPeriod("id='" + id + "' start='" + start + "' xlink:href='" + id + ".xml' xlink:actuate='onLoad'", "");
    };
    const std::string before = InPeriod("start='PT0S'", Track(kVideo, "v", Timeline(2)));
    SetLiveEdge(100'000);
    Open(Live("", before), 0);
    ASSERT_TRUE(Refresh(Live("", before + remote("ad1", "PT4S") + remote("ad2", "PT6S"))));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v0 v2000");

    std::string url, place;
    // The first pending link is the one the stream waits at. Erasing it leaves ad2's link in
    // place, so a test for any pending link would go on holding the stream back.
    m_handler.getXlinkURL(url, &place);
    ASSERT_THAT(url, testing::EndsWith("/ad1.xml"));
    m_handler.forceEraseTheFailLink(place);
    ASSERT_TRUE(m_handler.checkIfXlinkContained());
    bool advanced = false;
    // Called directly instead of through Play, to see that the stream is reported as having moved
    // on from the place without a link.
    m_handler.onXlinkMerged(kVideo, advanced);
    EXPECT_TRUE(advanced) << "the stream waits at a place whose link has gone";
}

TEST_F(LivePresentation, ARefreshCanWithdrawTheSegmentInFlight)
{
    SetLiveEdge(8000);
    // Segment 3 starts at 4 s. After the initialisation it is selected but deliberately not
    // completed, so it is in flight when the refresh arrives.
    Open(OpenPeriod(Track(kVideo, "v")), 4000);
    Select(kVideo);
    Complete(kVideo);
    EXPECT_EQ(Select(kVideo), "v3");
    EXPECT_FALSE(m_handler.isSegmentWithdrawn(kVideo));

    // The new Period at 4 s cuts the first one off there, so segment 3 no longer belongs to it.
    // The stream goes on with the media of the new Period for the same time.
    ASSERT_TRUE(
        Refresh(Live("", InPeriod("start='PT0S'", Track(kVideo, "v")) + InPeriod("start='PT4S'", Track(kVideo, "w")))));
    EXPECT_TRUE(m_handler.isSegmentWithdrawn(kVideo));
    Play();
    EXPECT_EQ(Fetched(kVideo), "w-init w1 w2");
    EXPECT_EQ(m_periodChanges, 1);
}

TEST_F(LivePresentation, ARepresentationThatGoesIsReplacedWithinItsTrack)
{
    const auto mpd = [](const std::string& representations) {
        return OpenPeriod(Track(kAudio, "other") + Set(kAudio, representations, "id='2'"));
    };
    SetLiveEdge(100'000);
    // Load is used in place of Open so that the second track can be chosen before playback is
    // started with the Seek.
    ASSERT_TRUE(Load(mpd(Rep("a", 1, Timeline(1)) + Rep("b", 2, Timeline(1)))));
    m_handler.updateTrack(kAudio, 1, 0);
    m_handler.setResumeFlag();
    Seek(0);

    EXPECT_EQ(Select(kAudio), "a-init");
    // Representation "a" disappears while its initialisation is in flight. Completing that
    // download is of no use for "b", which needs its own.
    ASSERT_TRUE(Refresh(mpd(Rep("b", 2, Timeline(1)))));
    Complete(kAudio);
    EXPECT_EQ(Select(kAudio), "b-init");
    Complete(kAudio);

    EXPECT_EQ(Select(kAudio), "b0");
    // Now "b" disappears during a media segment. That segment still counts as played, so "c"
    // starts with its initialisation and goes on at 2000, not at 0. The other track must not be
    // chosen as a replacement.
    ASSERT_TRUE(Refresh(mpd(Rep("c", 3, Timeline(2)))));
    Complete(kAudio);
    Play();
    EXPECT_EQ(Fetched(kAudio), "c-init c2000");
}

TEST_F(LivePresentation, ARefreshKeepsTheBitrateLimitsAndTheInitialisation)
{
    const std::string mpd = OpenPeriod(Set(kVideo, Numbered() + Rep("lo", 100) + Rep("mid", 200) + Rep("hi", 300)));
    // The limits leave "mid" and "hi", and playback starts with the lower of the two. After the
    // refresh there are still two streams, the initialisation is not fetched again, and no variant
    // is announced.
    m_switcher.SetBitrateLimit({}, {{200, 300}});
    SetLiveEdge(2000);
    Open(mpd, 0);
    Play();
    // Discards what opening has posted, so that the check at the end covers only the refresh.
    Events();
    ASSERT_TRUE(Refresh(mpd));
    SetLiveEdge(4000);
    Play();
    EXPECT_EQ(Fetched(kVideo), "mid-init mid1 mid2");
    EXPECT_EQ(m_handler.GetStreamCount(kVideo), 2u);
    EXPECT_THAT(Events({EVENT_VARIANT_INFO}), testing::IsEmpty());
}

TEST_F(LivePresentation, OnlyALostPeriodMakesTheStreamsRejoinTheEdge)
{
    const std::string playing = InPeriod("start='PT10S'", Track(kVideo, "v"));
    SetLiveEdge(14'000);
    // Joining at 14 - 4 = 10 s meets the Period's start, and segment n begins at 10 + 2(n - 1) s.
    Open(Live("suggestedPresentationDelay='PT4S'", playing));
    Play();

    // The merge replaces every Period, but ours is among the new ones.
    ASSERT_TRUE(Refresh(Live("", InPeriod("start='PT0S'", Track(kVideo, "old")) + playing)));
    SetLiveEdge(16'000);
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1 v2 v3");

    // The edge is moved far ahead while segment 4, from 16 to 18 s, is in flight, so that
    // continuing and rejoining lead to different places.
    SetLiveEdge(25'000);
    EXPECT_EQ(Select(kVideo), "v4");
    // No Period of this text is the one being played, so the stream rejoins at 25 - 4 = 21 s, with
    // the delay that only the first text gave. In a Period from 5 s this is segment 9; continuing
    // at 18 s would have meant segment 7.
    ASSERT_TRUE(Refresh(Live("", InPeriod("start='PT5S'", Track(kVideo, "w")))));
    Complete(kVideo);
    Play();
    EXPECT_EQ(Fetched(kVideo), "w-init w9 w10");
}

TEST_F(LivePresentation, AStreamThatIsAPeriodAheadIsNotWaitedForTwice)
{
    const auto period = [](const std::string& timing, const std::string& video, const std::string& audio) {
        return InPeriod(timing, Track(kVideo, video) + Track(kAudio, audio));
    };
    const std::string first = period("start='PT0S' duration='PT2S'", "v", "a");
    const std::string last = period("start='PT4S'", "x", "c");
    SetLiveEdge(6000);
    // The Periods leave a gap from 2 to 4 s, which a refresh fills later. Once its segment is
    // completed, video has nothing left in the first Period and goes ahead to the last one.
    Open(Live("", first + last), 0);
    for (const char* expected : {"v-init", "v1"}) {
        EXPECT_EQ(Select(kVideo), expected);
        Complete(kVideo);
    }
    // The new middle Period is behind video but still ahead of audio. Video stays in the last
    // Period and never fetches "w", while audio plays all three.
    ASSERT_TRUE(Refresh(Live("", first + period("start='PT2S'", "w", "b") + last)));
    Play();
    EXPECT_EQ(Fetched(kVideo), "x-init x1");
    EXPECT_EQ(Fetched(kAudio), "a-init a1 b-init b1 c-init c1");
}

TEST_F(LivePresentation, OldPeriodsDoNotPileUpButNoneIsDroppedUnplayed)
{
    // Builds 2 s Periods numbered from first up to but not including end, each with one video
    // segment.
    const auto periods = [](int first, int end) {
        std::string xml;
        for (int i = first; i < end; ++i)
            xml += InPeriod("start='PT" + std::to_string(2 * i) + "S' duration='PT2S'", Track(kVideo, "v"));
        return Live("", xml);
    };
    SetLiveEdge(1'000'000);
    Open(periods(0, 150), 0);
    // The new text lists only the last two, but everything before them is still unplayed, so all
    // 151 have to stay.
    ASSERT_TRUE(Refresh(periods(149, 151)));
    EXPECT_EQ(m_handler.viewMpd()->m_periods.size(), 151u);

    do Play();
    while (!Fetched(kVideo).empty());
    ASSERT_TRUE(Refresh(periods(150, 152)));
    // After playback, 101 of the earlier Periods remain beside the two of the new text. The last
    // of those is still unplayed and follows normally.
    EXPECT_EQ(m_handler.viewMpd()->m_periods.size(), 1u + 100 + 2);
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1");
}

// The segments of a channel that has run since the presentation's start, as far as its time-shift window lists them.
// Segment k is number k + 1, and the durations repeat in a cycle.
std::string SlidingTimeline(const std::vector<int64_t>& durationsMs, int64_t windowMs, int64_t edgeMs)
{
    const auto count = static_cast<int64_t>(durationsMs.size());
    const int64_t cycleMs = std::accumulate(durationsMs.begin(), durationsMs.end(), int64_t{0});
    // Start time of segment k: whole cycles plus the part of the current one. With durations 1920
    // and 2080, segment 3 starts at 4000 + 1920 = 5920.
    const auto startOf = [&](int64_t k) {
        return k / count * cycleMs + std::accumulate(durationsMs.begin(), durationsMs.begin() + k % count, int64_t{0});
    };
    // Begins a cycle early, but not below 0, and steps forward to the segment that contains the
    // window's start. With the edge at 100000, a window of 60000 and a cycle of 4000, k goes from
    // 18 to 20, so the first number is 21.
    int64_t k = std::max<int64_t>((edgeMs - windowMs) / cycleMs - 1, 0) * count;
    while (startOf(k + 1) <= edgeMs - windowMs) ++k;
    const int64_t firstNumber = k + 1;
    std::string entries =
        "<S t='" + std::to_string(startOf(k)) + "' d='" + std::to_string(durationsMs[k % count]) + "'/>";
    // Lists only segments that have ended by the edge. Without t, each follows directly on the one
    // before.
    for (++k; startOf(k + 1) <= edgeMs; ++k) entries += "<S d='" + std::to_string(durationsMs[k % count]) + "'/>";
    return "<SegmentTemplate timescale='1000' startNumber='" + std::to_string(firstNumber) +
           "' initialization='$RepresentationID$-init' media='$RepresentationID$$Number$'><SegmentTimeline>" + entries +
           "</SegmentTimeline></SegmentTemplate>";
}

// Each name must carry the number after the one before.
testing::AssertionResult Successive(const std::string& fetched, const std::string& id, int64_t& lastNumber)
{
    // lastNumber carries the position from call to call, and 0 means that nothing has been fetched
    // yet. Initialisations have no number and are skipped.
    std::istringstream names(fetched);
    for (std::string name; names >> name;) {
        if (name == id + "-init") continue;
        const int64_t number = std::stoll(name.substr(id.size()));
        if (lastNumber != 0 && number != lastNumber + 1)
            return testing::AssertionFailure() << name << " after " << lastNumber;
        lastNumber = number;
    }
    return testing::AssertionSuccess();
}

size_t TimelineBytes(const dashengine::CDashDataHandler& handler, size_t set)
{
    // Looks at the first Period and the first Representation of the given set. The cast is to a
    // reference, so a Representation without a template throws instead of giving a wrong size.
    const auto& representation = *handler.viewMpd()->m_periods.at(0)->m_adaptationSets.at(set)->m_representations.at(0);
    return dynamic_cast<const SegmentTemplateRepresentation&>(representation)
        .m_segmentTemplate.m_segmentTimeline.memoryBytes();
}

// Audio whose segments alternate in length adds a timeline node for every segment, which must not pile up for weeks.
// A pause longer than the time-shift window keeps what the streams are still to fetch.
TEST_F(LivePresentation, ADayOfRefreshesKeepsTheTimelinesFlatAndTheNumbersSteady)
{
    constexpr int64_t kWindowMs = 60'000, kRefreshMs = 8000, kHourMs = 3'600'000;
    const std::vector<int64_t> videoMs{2000}, audioMs{1920, 2080};
    const auto manifest = [&](int64_t edgeMs) {
        return Live("timeShiftBufferDepth='PT60S'",
                    InPeriod("start='PT0S'", Track(kVideo, "v", SlidingTimeline(videoMs, kWindowMs, edgeMs)) +
                                                 Track(kAudio, "a", SlidingTimeline(audioMs, kWindowMs, edgeMs))));
    };
    int64_t edgeMs = 100'000, lastVideo = 0, lastAudio = 0;
    SetLiveEdge(edgeMs);
    Open(manifest(edgeMs));
    size_t videoAfterTwoHours = 0, audioAfterTwoHours = 0;
    for (int64_t elapsedMs = 0; elapsedMs < 24 * kHourMs; elapsedMs += kRefreshMs) {
        edgeMs += kRefreshMs;
        SetLiveEdge(edgeMs);
        ASSERT_TRUE(Refresh(manifest(edgeMs)));
        // Skips 15 refreshes of 8 s, 120 s in all and twice the window. The next Play then has to
        // fetch segments that the current text no longer lists, and Successive fails if any of
        // them was dropped.
        if (elapsedMs >= kHourMs && elapsedMs < kHourMs + 2 * kWindowMs) continue;
        Play();
        ASSERT_TRUE(Successive(Fetched(kVideo), "v", lastVideo));
        ASSERT_TRUE(Successive(Fetched(kAudio), "a", lastAudio));
        // Reached exactly, as 2 h is 900 refreshes. The size is taken after the pause, so it
        // serves as the settled level for the remaining 22 h.
        if (elapsedMs == 2 * kHourMs) {
            videoAfterTwoHours = TimelineBytes(m_handler, 0);
            audioAfterTwoHours = TimelineBytes(m_handler, 1);
        }
    }
    // Audio segments average 2000 ms, so a day holds 43200 of them. This guards against a stream
    // that stalled, for which Successive would pass without checking anything.
    EXPECT_GT(lastAudio, 24 * kHourMs / 2000 - 100);
    EXPECT_LE(TimelineBytes(m_handler, 0), videoAfterTwoHours);
    EXPECT_LE(TimelineBytes(m_handler, 1), audioAfterTwoHours);
}

TEST_F(LivePresentation, AnEndedStreamStaysEnded)
{
    SetLiveEdge(100'000);
    Open(Live("", InPeriod("start='PT0S'", Track(kVideo, "v")) + InPeriod("start='PT2S'", Track(kVideo, "w"))), 0);
    Select(kVideo);
    Complete(kVideo);
    EXPECT_EQ(Select(kVideo), "v1");
    // The end is set while v1 is in flight. Completing that download must not bring the stream
    // back to life, although a second Period is waiting.
    m_handler.setEndOfStream(kVideo);
    Complete(kVideo);
    EXPECT_TRUE(HasEnded());
    EXPECT_EQ(m_handler.checkPeriodEndStatus(), dashengine::PeriodEndStatus::All);
}

}  // namespace
}  // namespace presentationtest
