// Positioning, selection, switching and Period changes of static presentations.
#include <atomic>
#include <thread>

#include "presentation/Presentation.h"

namespace presentationtest {
namespace {

using dashengine::PeriodEndStatus;
using dashengine::segment_type_t;
using OnDemand = PresentationTest;

std::string OnePeriod(int seconds, const std::string& sets)
{
    return Static("mediaPresentationDuration='PT" + std::to_string(seconds) + "S'", InPeriod("", sets));
}

std::string IndexedFile(const std::string& id, uint32_t bandwidth)
{
    return Rep(
        id, bandwidth,
        "<BaseURL>" + id + "</BaseURL><SegmentBase indexRange='100-199'><Initialization range='0-99'/></SegmentBase>");
}

std::vector<SubSegment> ThreeSubSegments()
{
    return {{0, 2'000'000, 200, 100}, {2'000'000, 2'000'000, 300, 100}, {4'000'000, 2'000'000, 400, 100}};
}

TEST_F(OnDemand, PlaysEachStreamToItsEndAndDescribesTheRequests)
{
    Open(OnePeriod(5, Set(kVideo, Numbered() + Rep("v", 900, "", "sar='1:1'"), "par='16:9'") +
                          Track(kAudio, "a", Timeline(2, 0, 2500))));
    EXPECT_TRUE(m_handler.isEndOfStream(kText));
    EXPECT_EQ(m_handler.getStreamState(), Dashcommon::STREAM_STATE_INITIAL);

    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1 v2 v3");
    EXPECT_EQ(Fetched(kAudio), "a-init a0 a2500");
    EXPECT_TRUE(HasEnded());
    EXPECT_EQ(m_handler.getStreamState(), Dashcommon::STREAM_STATE_MOOFWAITING);

    const dashengine::Segment_t& last = m_segments[kVideo];
    EXPECT_EQ(last.segmenturl, "http://origin.test/show/v3");
    EXPECT_EQ(std::tie(last.mediaTimeStart, last.mediaTimeStartUs, last.duration, last.bandwidth, last.par, last.sar),
              std::make_tuple(4000, 4'000'000, 1000, 900u, "16:9", "1:1"));
    EXPECT_TRUE(last.isVideo && !last.isAudio && !last.isText);
}

TEST_F(OnDemand, SaysHowFarTheMediaTimelineIsFromTheManifests)
{
    const std::string shifted =
        "<SegmentTemplate media='w$Number$' timescale='10' duration='20' presentationTimeOffset='1005'/>";
    Open(Static("", InPeriod("duration='PT4S'", Track(kVideo, "v")) +
                        InPeriod("duration='PT2S'", Track(kVideo, "w", shifted))));
    Play();
    EXPECT_EQ(m_segments[kVideo].mediaTimeStartUs, 4'000'000);
    EXPECT_EQ(m_segments[kVideo].mediaTimeOffsetUs, 96'500'000);
}

TEST_F(OnDemand, SeeksToTheSegmentThatHoldsTheTime)
{
    // No mediaPresentationDuration, and the audio is shorter than its Periods.
    Open(Static("", InPeriod("duration='PT4S'", Track(kVideo, "v") + Track(kAudio, "a", Timeline(1, 0, 3900))) +
                        InPeriod("duration='PT4S'", Track(kVideo, "w") + Track(kAudio, "b", Timeline(1, 0, 3900)))));
    const struct {
        int64_t timeMs;
        const char* video;
        const char* audio;
    } cases[] = {
        {-5000, "v-init v1 v2 w-init w1 w2", "a-init a0 b-init b0"},
        {3950, "v-init v2 w-init w1 w2", "b-init b0"},
        {4000, "w-init w1 w2", "b-init b0"},
        {INT64_MAX, "w-init w2", ""},
    };
    for (const auto& each : cases) {
        Seek(each.timeMs);
        Play();
        EXPECT_EQ(Fetched(kVideo), each.video) << each.timeMs;
        EXPECT_EQ(Fetched(kAudio), each.audio) << each.timeMs;
        EXPECT_TRUE(HasEnded()) << each.timeMs;
    }
}

TEST_F(OnDemand, EndsWhenSoughtBehindTheLastPeriod)
{
    Open(Static("mediaPresentationDuration='PT10S'", InPeriod("duration='PT4S'", Track(kVideo, "v"))), 8000);
    EXPECT_TRUE(HasEnded());
}

TEST_F(OnDemand, AStreamSitsOutThePeriodsThatLackIt)
{
    const std::string both = Track(kVideo, "v") + Track(kText, "t");
    const std::string videoOnly = InPeriod("duration='PT2S'", Track(kVideo, "ad"));
    Open(Static(
        "", InPeriod("duration='PT2S'", both) + videoOnly + videoOnly + InPeriod("duration='PT2S'", both) + videoOnly));
    Play();
    EXPECT_EQ(Fetched(kVideo), "v-init v1 ad-init ad1 ad-init ad1 v-init v1 ad-init ad1");
    EXPECT_EQ(Fetched(kText), "t-init t1 t-init t1");
    EXPECT_EQ(m_periodChanges, 4);
    EXPECT_TRUE(HasEnded());

    Seek(3000);
    Play();
    EXPECT_EQ(Fetched(kText), "t-init t1");
}

TEST_F(OnDemand, MarksThePeriodChangeAndKeepsTheRepresentation)
{
    const std::string ladder = Numbered() + Rep("lo", 100) + Rep("hi", 200);
    const std::string continues = "<SupplementalProperty schemeIdUri='urn:dvb:dash:period_continuity:2014' value='p'/>";
    Open(Static("", InPeriod("id='p' duration='PT2S'", Set(kVideo, ladder, "id='1'") + Track(kAudio, "a")) +
                        InPeriod("duration='PT4S'", Set(kVideo, continues + ladder, "id='1'") + Track(kAudio, "a"))));
    m_handler.SetCurrentStreamIndex(1, kVideo);
    for (const char* expected : {"hi-init", "hi1"}) {
        EXPECT_EQ(m_handler.checkPeriodEndStatus(), PeriodEndStatus::None);
        EXPECT_EQ(Select(kVideo), expected);
        Complete(kVideo);
    }
    EXPECT_EQ(m_handler.checkPeriodEndStatus(), PeriodEndStatus::Some);
    EXPECT_TRUE(m_handler.isContinueWithLastPeriod(kVideo));
    EXPECT_FALSE(m_handler.isContinueWithLastPeriod(kAudio));

    for (const auto& [expected, isPeriodChange] : {std::pair{"hi-init", true}, {"hi1", true}, {"hi2", false}}) {
        EXPECT_EQ(Select(kVideo), expected);
        EXPECT_EQ(m_segments[kVideo].isPeriodChange, isPeriodChange) << expected;
        Complete(kVideo);
    }
}

TEST_F(OnDemand, ChoosesTheAskedTrackOrElseTheMainOne)
{
    const std::string main = "<Role schemeIdUri='urn:mpeg:dash:role:2011' value='main'/>";
    Open(OnePeriod(2, Track(kVideo, "v") + Track(kAudio, "first") +
                          Set(kAudio, main + Numbered() + Rep("main-hi", 2) + Rep("main-lo", 1))));
    const std::tuple<int, int, const char*> cases[] = {
        {-1, -1, "main-lo-init"}, {0, -1, "first-init"}, {7, 9, "main-lo-init"}, {1, 1, "main-hi-init"}};
    for (const auto& [track, representation, expected] : cases) {
        m_handler.updateTrack(kAudio, track, representation);
        Seek(0);
        EXPECT_EQ(Select(kAudio), expected);
    }
}

TEST_F(OnDemand, KeepsVideoWithinTheBitrateLimitsAndStartsAtTheStartBitrate)
{
    const std::string ladder = Numbered() + Rep("8", 8000) + Rep("1", 1000) + Rep("4", 4000) + Rep("2", 2000);
    Open(OnePeriod(2, Set(kVideo, ladder) + Set(kAudio, ladder)));
    const struct {
        Dashcommon::BitrateRange limit;
        int startBitrate;
        uint32_t count;
        const char* first;
    } cases[] = {
        {{2000, 8000}, 7999, 3, "4-init"},
        {{2000, 4000}, 1, 2, "2-init"},
        {{7000, 7500}, 1, 1, "4-init"},  // the closest below wins over a closer one above
        {{100, 200}, 1, 1, "1-init"},
    };
    for (const auto& each : cases) {
        m_switcher.SetBitrateLimit({}, {each.limit});
        m_switcher.SetStartBitrate(each.startBitrate);
        Events();
        Seek(0);
        EXPECT_EQ(m_handler.GetStreamCount(kVideo), each.count);
        EXPECT_EQ(Select(kVideo), each.first);
        EXPECT_EQ(m_handler.GetStreamCount(kAudio), 4u);
        EXPECT_THAT(Events(), testing::ElementsAre("variant 8000 of 4", "variant 1000 of 4", "variant 4000 of 4",
                                                   "variant 2000 of 4"));
    }
}

TEST_F(OnDemand, ASwitchDuringADownloadContinuesAtTheSameTime)
{
    // The second numbers differently, and its boundaries lie a little later each time.
    Open(OnePeriod(8, Set(kVideo, Rep("lo", 100, Numbered()) + Rep("hi", 200, Numbered(2010, 50)))));
    EXPECT_EQ(Select(kVideo), "lo-init");
    m_handler.SetCurrentStreamIndex(1, kVideo);
    EXPECT_EQ(m_handler.GetCurrentStreamIndex(kVideo), 1);
    Complete(kVideo);

    for (const char* expected : {"hi-init", "hi50"}) {
        EXPECT_EQ(Select(kVideo), expected);
        Complete(kVideo);
    }
    m_handler.SetCurrentStreamIndex(0, kVideo);
    m_handler.SetCurrentStreamIndex(2, kVideo);
    EXPECT_EQ(Select(kVideo), "lo-init");
    Complete(kVideo);
    EXPECT_EQ(Select(kVideo), "lo2");
    m_handler.SetCurrentStreamIndex(1, kVideo);
    Complete(kVideo);
    Play();
    EXPECT_EQ(Fetched(kVideo), "hi-init hi52 hi53");
}

TEST_F(OnDemand, AnIndexedFileLoadsItsIndexFirst)
{
    Open(OnePeriod(6, Set(kVideo, IndexedFile("lo", 100) + IndexedFile("hi", 200))), 2500);
    EXPECT_EQ(m_handler.getTimeLineStartTime(), kAbsentTime);
    EXPECT_EQ(Select(kVideo), "lo@100-199");
    EXPECT_EQ(m_segments[kVideo].segmentType, segment_type_t::Index);
    EXPECT_EQ(m_segments[kVideo].indexRange, "100-199");

    // The index that arrives is the old Representation's.
    m_handler.SetCurrentStreamIndex(1, kVideo);
    auto index = ThreeSubSegments();
    m_handler.AddSubsegmentData(&m_segments[kVideo], index);
    EXPECT_FALSE(m_handler.isIndexMissing(kVideo));
    EXPECT_EQ(m_handler.getTimeLineStartTime(), 2000);

    EXPECT_EQ(Select(kVideo), "hi@100-199");
    EXPECT_TRUE(m_handler.isIndexMissing(kVideo));
    index = ThreeSubSegments();
    m_handler.AddSubsegmentData(&m_segments[kVideo], index);
    Play();
    EXPECT_EQ(Fetched(kVideo), "hi@0-99 hi@300-399 hi@400-499");
    EXPECT_TRUE(HasEnded());
}

TEST_F(OnDemand, AStreamWithoutInitialisationSegmentAwaitsItsFirstFragmentToo)
{
    Open(OnePeriod(2, Track(kAudio, "a", "<SegmentTemplate duration='2' media='a$Number$'/>")));
    Play();
    EXPECT_EQ(Fetched(kAudio), "a1");
    EXPECT_TRUE(m_handler.IsSegmentSelfInit());
    EXPECT_EQ(m_handler.getStreamState(), Dashcommon::STREAM_STATE_MOOFWAITING);
}

TEST_F(OnDemand, ASegmentThatCannotBeAddressedIsNotTakenForTheEnd)
{
    for (const std::string& addressing : {Numbered(0), Timeline(0)}) {
        Open(OnePeriod(4, Track(kVideo, "v", addressing)));
        EXPECT_EQ(Select(kVideo), "v-init");
        Complete(kVideo);
        EXPECT_EQ(Select(kVideo), "(no URL)");
    }
}

TEST_F(OnDemand, GivesUpAFailingSliverAtThePeriodsEnd)
{
    Open(Static("", InPeriod("start='PT10S' duration='PT2.1S'", Track(kVideo, "v") + Track(kText, "t")) +
                        InPeriod("duration='PT2S'", Track(kVideo, "w"))),
         12'050);
    EXPECT_FALSE(m_handler.checkAndForceEndOtherPeriod(7, kVideo, 12'000'000));
    EXPECT_FALSE(m_handler.checkAndForceEndOtherPeriod(8, kText, 12'000'000));
    EXPECT_FALSE(m_handler.checkAndForceEndOtherPeriod(8, kVideo, 11'599'999));
    EXPECT_TRUE(m_handler.checkAndForceEndOtherPeriod(8, kVideo, 11'600'000));
    EXPECT_TRUE(m_handler.isPeriodEnd(kVideo));
    Play();
    EXPECT_EQ(Fetched(kVideo), "w-init w1");
}

TEST_F(OnDemand, InSampleGroupModeASegmentEndsWithItsLastGroup)
{
    struct : Dashcommon::ISampleCallback {
        bool UpdateSampleIndexCB(StreamType) override { return --groupsLeft == 0; }
        int UpdateSampleDuration(StreamType) override { return 0; }
        int UpdateSegmentDuration(StreamType, uint64_t durationUs) override { return finishedUs += durationUs, 0; }

        int groupsLeft = 2;
        uint64_t finishedUs = 0;
    } download;
    m_handler.setUpdateIndexCB(&download);

    Open(OnePeriod(4, Set(kVideo, Numbered() + Rep("v", 1, "", "width='1920' height='1088'"))));
    EXPECT_FALSE(m_handler.IsTrunDownloadEnabled(kVideo));
    Open(OnePeriod(4, Set(kVideo, Numbered() + Rep("v", 1, "", "width='1920' height='1090'"))));
    Select(kVideo);
    Complete(kVideo);
    EXPECT_EQ(Select(kVideo), "v1");
    Complete(kVideo);
    EXPECT_EQ(download.finishedUs, 0u);
    Complete(kVideo);
    EXPECT_EQ(download.finishedUs, 2'000'000u);
    EXPECT_EQ(Select(kVideo), "v2");

    m_handler.SetRangeDownloadOff(kVideo);
    EXPECT_FALSE(m_handler.IsTrunDownloadEnabled(kVideo));
    EXPECT_TRUE(m_handler.IsTrunDownloadEnabled(kAudio));
    m_handler.SetCmafFlag(true);
    EXPECT_FALSE(m_handler.IsTrunDownloadEnabled(kAudio));
}

TEST_F(OnDemand, ASecondOpenStartsClean)
{
    Open(OnePeriod(4, Track(kVideo, "v") + Track(kAudio, "a")), 2000);
    Play();
    EXPECT_FALSE(Load("<html/>"));
    EXPECT_FALSE(Load(Static("", InPeriod("", Track(kVideo, "endless")))));

    Open(OnePeriod(2, Track(kAudio, "b")));
    EXPECT_TRUE(m_handler.isAudioOnly());
    EXPECT_EQ(m_handler.getTimeLineStartTime(), kAbsentTime);
    Play();
    EXPECT_EQ(Fetched(kAudio), "b-init b1");
}

TEST_F(OnDemand, ResolvesTimingAndXlinkAgainstTheManifest)
{
    const auto timingOf = [this](const std::string& elements) {
        EXPECT_TRUE(Load(Static("mediaPresentationDuration='PT2S'", InPeriod("", Track(kVideo, "v")) + elements)));
        EUTCTimingType type = EUTCTimingType::NotSupported;
        std::string value = "none";
        m_handler.getUTCTimingInfo(type, value);
        EXPECT_EQ(m_handler.checkIfUTCTimingContained(), type != EUTCTimingType::NotSupported);
        return value;
    };
    const std::string ntp = "<UTCTiming schemeIdUri='urn:mpeg:dash:utc:ntp:2014' value='pool'/>";
    m_handler.updateMpdBaseUrl("http://cdn.test/moved/manifest.mpd?token=a/b");
    EXPECT_EQ(timingOf(ntp), "none");
    EXPECT_EQ(timingOf(ntp + "<UTCTiming schemeIdUri='urn:mpeg:dash:utc:http-xsdate:2014' value='now'/>"),
              "http://cdn.test/moved/now");
    EXPECT_EQ(timingOf("<UTCTiming schemeIdUri='urn:mpeg:dash:utc:direct:2014' value='2022-06-28T00:00:00Z'/>"),
              "2022-06-28T00:00:00Z");

    Load(Static("mediaPresentationDuration='PT2S'", InPeriod("xlink:href='../ad.xml' xlink:actuate='onLoad'", "")));
    std::string url;
    m_handler.getXlinkURL(url);
    EXPECT_EQ(url, "http://cdn.test/ad.xml");
    m_handler.forceEraseTheFailLink();
    EXPECT_FALSE(m_handler.checkIfXlinkContained());
}

TEST_F(OnDemand, SwitchesFromAnotherThreadLoseAndRepeatNothing)
{
    Open(OnePeriod(2000, Set(kVideo, Rep("lo", 100, Numbered()) + Rep("hi", 200, Numbered(2000, 5000)))));
    std::atomic<int> switchesDue{0};
    std::thread host([&] {
        for (int index = 0; !HasEnded(); index ^= 1) {
            if (switchesDue.exchange(0) > 0) m_handler.SetCurrentStreamIndex(index, kVideo);
            m_handler.GetStreamBitrate(index, kVideo);
        }
    });
    int64_t nextMs = 0;
    uint32_t initialised = 0;
    for (; !Select(kVideo).empty(); Complete(kVideo)) {
        const dashengine::Segment_t& segment = m_segments[kVideo];
        if (segment.segmentType == segment_type_t::Initialization) {
            initialised = segment.bandwidth;
            continue;
        }
        EXPECT_EQ(segment.bandwidth, initialised);
        EXPECT_EQ(segment.mediaTimeStart, std::exchange(nextMs, nextMs + 2000));
        ++switchesDue;
    }
    host.join();
    EXPECT_EQ(nextMs, 2'000'000);
}

}  // namespace
}  // namespace presentationtest
