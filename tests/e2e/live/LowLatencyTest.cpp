// Segments that are fetched while they are being made, and what the host is told to keep its latency by.
#include "e2e/live/Live.h"
#include "support/Mp4Builder.h"

namespace e2e {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;

// Segment lengths have to be multiples of this, as the division in Chunked() drops a remainder:
// 1000 ms makes 5 fragments, 50'000 ms makes 250.
constexpr int kChunkMs = 200;

LivePresentation Chunked(LivePresentation channel, int segmentMs)
{
    channel.lowLatency = true;
    channel.delayMs = 1000;
    // Covers the sets of the first Period as they are now; a track added after the call would keep
    // its old segments.
    for (LiveSet& set : channel.periods[0].sets) {
        for (LiveTrack& track : set.tracks) {
            track.media.segmentMs = segmentMs;
            track.media.fragmentsPerSegment = segmentMs / kChunkMs;
        }
    }
    return channel;
}

// So long that a test is over before it, however busy the machine.
constexpr int kLongSegmentMs = 50'000;

// Joined at the start of its segment, which is being made.
LivePresentation UnfinishedSegment()
{
    LivePresentation channel = Chunked({{{SetsOf({{kVideo, "v", 8000}, {kAudio, "a", 8000}})}}}, kLongSegmentMs);
    // Has to follow Chunked(), which sets a delay of 1000. With none, playback joins right at
    // kEdgeMs, where the segment begins.
    channel.delayMs = 0;
    return channel;
}

TEST_F(Live, ChunksReachTheHostWhileTheirSegmentIsStillBeingMade)
{
    ASSERT_EQ(Open(UnfinishedSegment()), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 2000));
    // The segment ends at kEdgeMs + 50'000. While the clock is short of that, the two seconds just
    // played can only have come from an unfinished one.
    EXPECT_LT(live.NowMs(), kEdgeMs + kLongSegmentMs);
    EXPECT_THAT(Played(kVideo), ElementsAre(Field(&Stretch::startMs, kEdgeMs)));
    EXPECT_THAT(Played(kAudio), ElementsAre(Field(&Stretch::startMs, kEdgeMs)));
}

TEST_F(Live, AChunkedSegmentThatIsCutGoesOnFromItsNextByte)
{
    const LivePresentation channel = Chunked(Channel(LiveAddressing::Timeline), 2000);
    // The first answer for the video segment from kEdgeMs + 2000 to kEdgeMs + 4000 breaks off
    // after 3000 bytes, and later attempts are left whole. PlaysOut() then expects a single
    // stretch, so media lost or repeated at the cut would show.
    OnRequest(channel.SegmentPath({kVideo, "v", 0, 0, 2000}, kEdgeMs + 2000),
              [](const Request& request, Response& response) {
                  if (request.attempt == 1) response.cutAfter = 3000;
              });
    ASSERT_EQ(host->Open(live.Publish(channel), kEdgeMs - 2000), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 3000));
    EXPECT_TRUE(PlaysOut());
}

TEST_F(Live, TheHostGetsTheLatencyTargetsAndTheProducersClock)
{
    constexpr int64_t kListedSec = 1'700'000'000, kInbandSec = 1'800'000'000;
    LivePresentation channel = Chunked(Channel(), 1000);
    channel.children = R"(<ServiceDescription><Latency referenceId="7" target="1500" max="4000"/>)"
                       R"(<PlaybackRate max="1.5"/></ServiceDescription>)";
    // The video's clock is listed in the manifest and the audio's comes in a box with its media.
    // The two differ, so the answer shows which came from where.
    LiveTrack& video = channel.periods[0].sets[0].tracks[0];
    video.children = Element("ProducerReferenceTime", R"(id="7")" + Attribute("wallClockTime", DateTime(kListedSec)),
                             Element("UTCTiming", Scheme("urn:mpeg:dash:utc:http-iso:2014", kTimePath)));
    channel.periods[0].sets[1].tracks[0].boxes = [](int64_t) { return testsupport::Prft(kInbandSec); };
    ASSERT_EQ(Open(channel), DASH_OK);
    // Playback is expected 8 s behind the edge, although the channel's delay is 1 s and the
    // latency target 1.5 s.
    EXPECT_GE(StartMs(), kEdgeMs - 8000);
    EXPECT_LE(StartMs(), live.NowMs() - 8000 + LiveOrigin::kToleranceMs);

    ASSERT_TRUE(PlaysTo(StartMs() + 2000));
    // The answer is allocated for the caller, who has to free it.
    _PrftInfos* times = Ask(DashGetPrftInfo);
    ASSERT_TRUE(times);
    EXPECT_THAT(*times, FieldsAre(kListedSec * 1000, kInbandSec * 1000, -1));
    free(times);

    // By now there has been an open and a seek, and the event must have come twice with the same
    // text, which holds the target of 1500, the maximum of 4000 and the rate of 1.5.
    ASSERT_EQ(host->Seek(kEdgeMs - 1000), DASH_OK);
    const auto isOn = Field(&HostEvent::bytes, "1&1500&4000&1.500000");
    EXPECT_THAT(host->Events(DASH_EVENT_LOW_LATENCY), ElementsAre(isOn, isOn));
    EXPECT_TRUE(PlaysOut());
}

// rule and predictor go into the settings file; logged is the text by which the host shows that it
// took them.
struct AbrRow {
    const char* name;
    std::string rule;
    std::string predictor;
    std::string logged;
};

// An assertion that fails in ChooseRules() leaves only that function, so tests call it within
// ASSERT_NO_FATAL_FAILURE. It has to run before Open(), as it replaces the host.
class LowLatencyAbr : public LiveTable<AbrRow> {
protected:
    // Makes the host again with the row's rule and predictor.
    void ChooseRules()
    {
        const AbrRow& row = GetParam();
        // The file takes the place of all built-in defaults, and the end of a chunked stream needs retries.
        device.Write("/etc/multimedia/dash_default_settings.json",
                     R"({"streaming":{"MaxDownloadRetryCount":10,"abr":{"rule_name":")" + row.rule +
                         R"("},"bw_checker":{"rule_name":")" + row.predictor + R"("}}})");
        // Capturing starts before the host is made, because the line looked for is logged while it
        // is being made.
        const testsupport::LogCapture log;
        host.emplace();
        ASSERT_TRUE(log.Contains("using  abr_controller " + row.logged));
    }
};

TEST_P(LowLatencyAbr, PlaysEverySampleWhateverItChooses)
{
    ASSERT_NO_FATAL_FAILURE(ChooseRules());
    LivePresentation channel = Channel();
    // The tracks are added before Chunked() runs, so that they get the same segments and fragments
    // as the first.
    channel.periods[0].sets[0].tracks.push_back({{kVideo, "middle", 160'000}});
    channel.periods[0].sets[0].tracks.push_back({{kVideo, "high", 320'000}});
    ASSERT_EQ(Open(Chunked(channel, 1000), "|STARTBITRATE=AVERAGE"), DASH_OK);
    ASSERT_TRUE(PlaysTo(StartMs() + 6000));
    EXPECT_GT(Ask(DashGetCurrentBandwidth), 0u);

    const int64_t endMs = live.End();
    ASSERT_TRUE(Plays(kAudio, {{"a", StartMs(), endMs}}));
    int64_t reachedMs = StartMs();
    // Each stretch has to begin where the one before it ended, whichever track it is from: 0 to
    // 3000 may be followed by 3000 to 5000, but not by 4000 to 5000.
    for (const Stretch& stretch : Played(kVideo)) EXPECT_EQ(stretch.startMs, std::exchange(reachedMs, stretch.endMs));
    EXPECT_EQ(reachedMs, endMs);
    // Each change of track begins a new stretch, so three stretches mean two events; the track
    // that playback starts with is not announced.
    EXPECT_EQ(host->Events(DASH_EVENT_NEW_BITRATE).size(), Played(kVideo).size() - 1);
}

TEST_P(LowLatencyAbr, HandsOutChunksWhileTheirSegmentIsStillBeingMade)
{
    ASSERT_NO_FATAL_FAILURE(ChooseRules());
    ASSERT_EQ(Open(UnfinishedSegment()), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs + 2000));
    EXPECT_LT(live.NowMs(), kEdgeMs + kLongSegmentMs);
}

// The logged texts are beginnings without their closing bracket, and follow the spelling of the
// log, which has Avg where the setting has AVG.
INSTANTIATE_TEST_SUITE_P(
    Live, LowLatencyAbr,
    testing::Values(AbrRow{"DefaultRule", "abrDynamic", "ACTE", "[LegacySegSwitcher] bw_checker[ACTE"},
                    AbrRow{"L2aAverage", "L2ALL", "AVG", "[L2ABitrateSwitcher] bw_checker[Avg"},
                    AbrRow{"L2aEwma", "L2ALL", "EWMA", "[L2ABitrateSwitcher] bw_checker[EWMA"},
                    AbrRow{"L2aKalman", "L2ALL", "Kalman", "[L2ABitrateSwitcher] bw_checker[Kalman"},
                    AbrRow{"L2aActe", "L2ALL", "ACTE", "[L2ABitrateSwitcher] bw_checker[ACTE"}),
    RowName());

}  // namespace
}  // namespace e2e
