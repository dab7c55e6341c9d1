/*
 * Asks the container for lookups, delays, maxima and collected elements, mostly on one small
 * manifest per test. Answers come back as return values, through out-pointers or in vectors.
 * Absence is reported differently by each getter, as kAbsentTime, zero, null or the caller's own
 * default, and the tests pin down which.
 */
#include "Manifests.h"
#include "dashengine/DashApi.h"
#include "util/HostMemory.h"

namespace {

using namespace manifests;
using testing::ElementsAre;

// Works for any element type with an m_schemeIdUri and keeps the order, so ElementsAre also checks
// the order of collection.
template <typename T>
std::vector<std::string> Schemes(const std::vector<T>& elements)
{
    std::vector<std::string> schemes;
    for (const T& element : elements) schemes.push_back(element.m_schemeIdUri);
    return schemes;
}

TEST(Queries, AnEmptyContainerGivesNeutralAnswers)
{
    const MpdContainer mpd;
    // With no Period to point at, the caller's time comes back unchanged.
    EXPECT_EQ(mpd.getTimeFromMPDAnchor("", 7), 7);
    EXPECT_EQ(mpd.findPeriodByTimeMs(0), nullptr);
    EXPECT_EQ(mpd.getFirstPeriodStartMs(), kAbsentTime);
    EXPECT_EQ(mpd.getAvailabilityStartTimeSec(), 0);
    // Without an end time in the manifest, even the latest possible clock has not passed it.
    EXPECT_FALSE(mpd.checkIfEndTimeHasCome(INT64_MAX));
    EXPECT_EQ(mpd.getInitMaxLatency(), kAbsentTime);
    EXPECT_EQ(mpd.getMaxPlaybackRate({}), 0.0f);
}

TEST(Queries, TheEndTimeHasFiveSecondsOfGrace)
{
    // The end is at 60000 ms, so the grace runs out at 65000, and that instant already counts as
    // ended.
    const MpdContainer mpd = Load(kLive + " availabilityEndTime='1970-01-01T00:01:00Z'", PeriodXml(""));
    EXPECT_FALSE(mpd.checkIfEndTimeHasCome(64999));
    EXPECT_TRUE(mpd.checkIfEndTimeHasCome(65000));
}

TEST(Queries, PresentationDelay)
{
    // Each row holds the suggested delay, the latency and the expected delay, with -1 for none. A
    // suggestion is taken up to and including 120000; beyond that the default of 45000 applies. A
    // given latency wins over the suggestion and is doubled: 3000 gives 6000 although 10000 was
    // suggested. Doubling 1'100'000'000 exceeds a signed 32-bit integer, and INT64_MAX saturates.
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {
        {-1, -1, 45000},
        {0, -1, 0},
        {120000, -1, 120000},
        {120001, -1, 45000},
        {10000, 3000, 6000},
        // A thousand years, and latencies whose double leaves 32 bits or 64: no delay wraps to one ahead of the edge.
        {31'536'000'000'000, -1, 45000},
        {-5000, -1, 0},
        {10000, 1'100'000'000, 2'200'000'000},
        {10000, INT64_MAX, INT64_MAX}};
    for (const auto& [suggestedMs, latencyMs, delayMs] : cases) {
        MpdContainer mpd;
        mpd.m_suggestedPresentationDelay = suggestedMs;
        EXPECT_EQ(mpd.getPDMs(latencyMs), delayMs) << suggestedMs;
    }
}

TEST(Queries, FindsPeriodsByTimeAndByAnchor)
{
    // p1 covers 1000 to 61000 and p2 covers 61000 to 91000, with each end exclusive.
    const MpdContainer mpd =
        Load("", PeriodXml("id='p1' start='PT1S' duration='PT60S'") + PeriodXml("id='p2' duration='PT30S'"));
    // A time before the first Period still finds the first Period, whereas one past the last end
    // finds none.
    EXPECT_EQ(mpd.findPeriodByTimeMs(-1), mpd.m_periods[0]);
    EXPECT_EQ(mpd.findPeriodByTimeMs(60999), mpd.m_periods[0]);
    EXPECT_EQ(mpd.findPeriodByTimeMs(61000), mpd.m_periods[1]);
    EXPECT_EQ(mpd.findPeriodByTimeMs(91000), nullptr);
    // The last live Period is open, so it contains every later time.
    EXPECT_NE(Load(kLive, PeriodXml("")).findPeriodByTimeMs(INT64_MAX), nullptr);

    // The result equals 5000 plus the 60000 between the starts of p1 and p2, not p2's own start of
    // 61000 plus 5000.
    EXPECT_EQ(mpd.getTimeFromMPDAnchor("p2", 5000), 65000);
    EXPECT_EQ(mpd.getTimeFromMPDAnchor("unknown", 5000), 5000);
    // A negative time without an anchor becomes the start of the first Period.
    EXPECT_EQ(mpd.getTimeFromMPDAnchor("", -1), 1000);
}

TEST(Queries, LongestSegmentAndFastestRate)
{
    // 19999 / 10000 s is cut to 1999 ms, not rounded to 2000. The audio segment lasts 1 s, and the
    // text set's 60 s must not count.
    const MpdContainer mpd =
        Load(kLive,
             PeriodXml("", SetXml(kVideo, RepXml("v", "<SegmentTemplate timescale='10000' duration='19999'/>")) +
                               SetXml(kAudio + " maxPlayoutRate='4'", RepXml("a", "<SegmentTemplate duration='1'/>")) +
                               SetXml("mimeType='application/mp4'", RepXml("t", "<SegmentTemplate duration='60'/>"))));
    uint32_t longestMs = 0;
    mpd.getMaxSegmentDuration(&longestMs);
    EXPECT_EQ(longestMs, 1999u);
    double rate = 0;
    mpd.getMaxPlayoutRate(&rate);
    EXPECT_EQ(rate, 4.0);
}

TEST(Queries, CollectsEventStreamsAndProperties)
{
    // A set's own InbandEventStream hides those of its Representations, so 'hidden' is not
    // reported. The second Period's set has none, so there the Representation's 'own' is.
    const std::string first =
        "<EventStream schemeIdUri='first'/>" +
        SetXml(kVideo, "<InbandEventStream schemeIdUri='set'/><EssentialProperty schemeIdUri='essential'/>" +
                           RepXml("v", "<InbandEventStream schemeIdUri='hidden'/>"));
    const std::string second = "<EventStream schemeIdUri='second'/>" +
                               SetXml(kVideo, "<SupplementalProperty schemeIdUri='supplemental'/>" +
                                                  RepXml("v", "<InbandEventStream schemeIdUri='own'/>"));
    MpdContainer mpd = Load(kLive, PeriodXml("", first) + PeriodXml("start='PT8S'", second));
    // Only getMpdEventStreamsInfo looks at this flag; getAllEventInfo reports both Periods
    // regardless.
    mpd.m_periods[1]->m_bIsUsed = true;

    std::vector<EventStreamType> used;
    mpd.getMpdEventStreamsInfo(used);
    ASSERT_THAT(Schemes(used), ElementsAre("second"));
    EXPECT_EQ(used[0].m_periodStartMs, 8000);

    std::vector<EventStreamType> all;
    std::vector<EventStreamType> inband;
    mpd.getAllEventInfo(all, inband);
    EXPECT_THAT(Schemes(all), ElementsAre("first", "second"));
    EXPECT_THAT(Schemes(inband), ElementsAre("set", "own"));

    std::vector<MPDPropertyType> properties;
    mpd.getMpdPropertiesInfo(properties);
    EXPECT_THAT(Schemes(properties), ElementsAre("essential", "supplemental"));
}

TEST(Queries, PreselectionRecordsAreCutToFit)
{
    // The records hold fixed-size texts, so longer values are cut and still terminated: id and
    // components keep four characters, the role ten.
    const std::string preselections =
        "<Preselection id='abcdef' tag='7' preselectionComponents='1 2 3' lang='zh-Hant'>"
        "<Role value='commentary-track'/></Preselection><Preselection id='b'/>";
    const MpdContainer mpd = Load(kLive, PeriodXml("", preselections + SetXml()) + PeriodXml("start='PT8S'"));
    _PreselectionInfos* records = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(mpd.getPreselectionData(mpd.m_periods[0].get(), records, count));
    // Takes ownership before the next assertion can leave the test. The calls below set records to
    // null, but the array stays with owner.
    const Dashcommon::HostPtr<_PreselectionInfos> owner(records);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(records[0].id, "abcd");
    EXPECT_EQ(records[0].tag, 7u);
    EXPECT_STREQ(records[0].preselectionComponents, "1 2 ");
    EXPECT_STREQ(records[0].lang, "zh-Hant");
    EXPECT_STREQ(records[0].role, "commentary");
    EXPECT_STREQ(records[1].id, "b");

    EXPECT_FALSE(mpd.getPreselectionData(nullptr, records, count));
    EXPECT_FALSE(mpd.getPreselectionData(mpd.m_periods[1].get(), records, count));
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(Queries, LatencyFollowsTheProducerReferenceTime)
{
    // The last Latency for id 8 has no values and must not hide the 2000 and 4000 before it. An
    // unknown id gets a target of 0 rather than another entry's, while the playback rate ignores
    // the id and comes from the first PlaybackRate, not the fastest.
    const MpdContainer mpd = Load(kLive,
                                  "<ServiceDescription><Latency referenceId='7' target='3000' max='6000'/>"
                                  "<Latency referenceId='8' target='2000' max='4000'/><Latency referenceId='8'/>"
                                  "<PlaybackRate max='1.1'/><PlaybackRate max='1.5'/></ServiceDescription>");
    ProducerReferenceTime prft;
    prft.m_id = 8;
    EXPECT_EQ(mpd.getTargetLatency(prft), 2000);
    EXPECT_EQ(mpd.getMaxLatency(prft), 4000);
    prft.m_id = 9;
    EXPECT_EQ(mpd.getTargetLatency(prft), 0);
    EXPECT_EQ(mpd.getMaxPlaybackRate(prft), 1.1f);
    EXPECT_EQ(mpd.getInitMaxLatency(), 6000);
    // A maximum of 0 counts as absent.
    EXPECT_EQ(Load(kLive, "<ServiceDescription><Latency max='0'/></ServiceDescription>").getInitMaxLatency(),
              kAbsentTime);
}

}  // namespace
