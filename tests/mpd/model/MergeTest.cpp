/*
 * Checks how a refreshed manifest is merged into the one being played. A typical test loads a
 * manifest, keeps a pointer to a Representation as a stream would, merges one or more refreshes
 * and compares segments, Periods and the flags raised for the streams. Two things must survive a
 * merge: the numbers by which streams hold their place, and the objects that they still point to.
 * The later tests deal with Periods that slide, break or belong to a restarted presentation.
 */
#include "Manifests.h"
#include "support/Platform.h"

namespace {

using namespace manifests;
using testing::ElementsAre;

// Merges a refresh as the engine does, and names the flags that it raised.
std::string Refresh(MpdContainer& mpd, const std::string& content, const std::string& attributes = kLive)
{
    // The newer manifest is cleaned up and destroyed before the caller looks at the result, so
    // whatever the merge has taken over must not depend on it.
    MpdContainer newer = Load(attributes, content);
    bool video = false, audio = false, text = false, utc = false, type = false;
    EXPECT_TRUE(mpd.updateWithNewMpd(newer, &video, &audio, &text, &utc, &type));
    newer.cleanup();
    return std::string(video ? "[video]" : "") + (audio ? "[audio]" : "") + (text ? "[text]" : "") +
           (utc ? "[utc]" : "") + (type ? "[type]" : "");
}

std::string TimelineSet(const std::string& entries, const std::string& templateAttributes = "")
{
    return SetXml(kVideo, RepXml("v", TimelineXml(entries, templateAttributes)));
}

TEST(Merge, Timelines)
{
    // The held timeline is 2000, 4000, 6000 and ends at 8000. The refresh may revise the last held
    // segment, as a start at 6002 or a duration of 2500 shows, and appends what follows. A shift
    // of 2 ticks still counts as the same segment, while 3 ticks make the refresh unusable and
    // change nothing. Entries without length are dropped. A refresh that ends before the held end,
    // such as one covering 0 to 6000, takes nothing away.
    const struct {
        const char* name;
        const char* refreshed;
        const char* result;
    } cases[] = {
        {"same", "<S t='2000' d='2000' r='2'/>", "2000 4000 6000"},
        {"grown", "<S t='2000' d='2000' r='2'/><S d='500'/>", "2000 4000 6000 8000"},
        {"slid", "<S t='4000' d='2000' r='3'/>", "2000 4000 6000 8000 10000"},
        {"overlaps by one", "<S t='6000' d='2000' r='1'/>", "2000 4000 6000 8000"},
        {"adjoins", "<S t='8000' d='1000' r='1'/>", "2000 4000 6000 8000 9000"},
        {"drifted late", "<S t='4002' d='2000' r='2'/>", "2000 4000 6002 8002"},
        {"drifted early", "<S t='3998' d='2000' r='2'/>", "2000 4000 5998 7998"},
        {"drifted too far", "<S t='4003' d='2000' r='2'/>", "2000 4000 6000"},
        {"last one lengthened", "<S t='4000' d='2000'/><S d='2500'/><S d='2000'/>", "2000 4000 6000 8500"},
        {"last one shortened", "<S t='2000' d='2000' r='1'/><S d='500' r='1'/>", "2000 4000 6000 6500"},
        {"last one revised and first", "<S t='6000' d='3000' r='1'/>", "2000 4000 6000 9000"},
        {"an empty one before the last", "<S t='6000' d='0'/><S d='2000' r='1'/>", "2000 4000 6000 8000"},
        // The window has slid past all that we hold, as after an outage: that is gone from the server, and the new
        // segments are numbered on after ours.
        {"after a gap", "<S t='10000' d='2000' r='1'/>", "? ? ? 10000 12000"},
        {"stale", "<S t='0' d='2000' r='2'/>", "2000 4000 6000"},
        {"shrunk", "<S t='2000' d='2000'/>", "2000 4000 6000"},
        {"empty", "", "2000 4000 6000"},
    };
    for (const auto& c : cases) {
        MpdContainer mpd = Load(kLive, PeriodXml("", TimelineSet("<S t='2000' d='2000' r='2'/>")));
        const auto playing = FirstRep(mpd);
        // The start number 77 must be ignored, since the held segments already have numbers from 1
        // on. Growing within a timeline raises no flag, and the object that is playing stays in
        // place.
        EXPECT_EQ(Refresh(mpd, PeriodXml("", TimelineSet(c.refreshed, "startNumber='77'"))), "") << c.name;
        EXPECT_EQ(FirstRep(mpd), playing) << c.name;
        EXPECT_EQ(SegmentRefs(*playing), c.result) << c.name;
    }
}

TEST(Merge, ATimelineKeepsItsSegmentsWhenTheRefreshAddressesThemOtherwise)
{
    const std::string list = "<SegmentList duration='2'><SegmentURL media='x'/><SegmentURL media='y'/></SegmentList>";
    for (const std::string& refreshed : {list, std::string("<SegmentBase indexRange='0-9'/>")}) {
        MpdContainer mpd = Load(kLive, PeriodXml("", TimelineSet("<S t='2000' d='2000' r='2'/>")));
        const auto playing = FirstRep(mpd);
        // The capture has to exist before the merge, which writes the message.
        testsupport::LogCapture log;
        Refresh(mpd, PeriodXml("", SetXml(kVideo, RepXml("v", refreshed))));
        EXPECT_TRUE(log.Contains("representation type error")) << refreshed;
        EXPECT_EQ(FirstRep(mpd), playing) << refreshed;
        EXPECT_EQ(SegmentRefs(*playing), "2000 4000 6000") << refreshed;
    }
}

TEST(Merge, AnEmptyTimelineTakesTheNewOneWithItsNumbers)
{
    MpdContainer mpd = Load(kLive, PeriodXml("", TimelineSet("")));
    Refresh(mpd, PeriodXml("", TimelineSet("<S t='10' d='2' r='1'/>", "startNumber='6'")));
    // An empty timeline has no numbers to defend, so here the refresh's start number holds, unlike
    // the 77 in the other tests.
    EXPECT_EQ(FirstRep(mpd)->getSegmentNum(0, -1), 6);
    EXPECT_EQ(SegmentRefs(*FirstRep(mpd), 6), "10 12");
}

// Numbers are how the streams hold their place, so the segments that are let go of take no number with them.
TEST(Merge, ForgottenSegmentsLeaveTheOthersTheirNumbers)
{
    // The segments start at 0, 2, 4, 6 and 8, have the numbers 5 to 9, and the last one ends at
    // 11.
    MpdContainer mpd = Load(kLive, PeriodXml("", TimelineSet("<S t='0' d='2' r='3'/><S d='3'/>", "startNumber='5'")));
    const auto playing = FirstRep(mpd);
    const auto refreshFrom = [&](const std::string& entries) {
        EXPECT_EQ(Refresh(mpd, PeriodXml("", TimelineSet(entries, "startNumber='77'"))), "");
        return SegmentRefs(*playing, 5);
    };
    // The limit is in milliseconds. At 4000 the segment from 2 to 4 just stays; at 5000 it goes,
    // and a lookup of time 0 gives 7, the first number still held. Even the largest limit spares
    // the last segment, to which the next refresh is joined.
    mpd.forgetSegmentsBefore(4000);
    EXPECT_EQ(SegmentRefs(*playing, 5), "? 2 4 6 8") << "a segment that ends at the time stays";
    mpd.forgetSegmentsBefore(5000);
    EXPECT_EQ(SegmentRefs(*playing, 5), "? ? 4 6 8");
    EXPECT_EQ(playing->getSegmentNum(0, -1), 7);
    mpd.forgetSegmentsBefore(INT64_MAX);
    EXPECT_EQ(SegmentRefs(*playing, 5), "? ? ? ? 8") << "the last segment stays";

    // Segments 4 and 6 are in the refresh again but stay forgotten; only the one at 11 is new and
    // becomes number 10. The next refresh adds 13, and one that ends before the held segment adds
    // nothing. Second 12 therefore falls into number 10.
    EXPECT_EQ(refreshFrom("<S t='4' d='2' r='1'/><S d='3'/><S d='2'/>"), "? ? ? ? 8 11");
    EXPECT_EQ(refreshFrom("<S t='8' d='3'/><S d='2' r='1'/>"), "? ? ? ? 8 11 13");
    EXPECT_EQ(refreshFrom("<S t='0' d='2'/>"), "? ? ? ? 8 11 13");
    EXPECT_EQ(playing->getSegmentNum(12'000'000, -1), 10);
}

TEST(Merge, AnOpenEndedTimelineFillsOnceItsPeriodEnds)
{
    const std::string set = TimelineSet("<S t='0' d='1'/><S d='2' r='-1'/>");
    MpdContainer mpd = Load(kLive, PeriodXml("", set));
    // The open entry had no end to run to. The refresh gives the Period 7 s, and after another
    // post-processing the entry fills 1 to 7 with segments at 1, 3 and 5.
    Refresh(mpd, PeriodXml("duration='PT7S'", set));
    EXPECT_TRUE(mpd.postProcess());
    EXPECT_EQ(SegmentRefs(*FirstRep(mpd)), "0 1 3 5");
}

TEST(Merge, RepresentationsComeAndGoWithoutDanglingOrLeaking)
{
    const auto content = [](const std::string& video) {
        return PeriodXml("", SetXml(kVideo, video) + SetXml(kAudio, RepXml("a", TimelineXml("<S d='2'/>"))) +
                                 SetXml("mimeType='text/vtt'"));
    };
    MpdContainer mpd = Load(kLive, content(RepXml("goes") + RepXml("stays")));
    // A copy of the shared pointers, as a stream would hold them while the manifest changes
    // underneath.
    auto held = SetOf(mpd)->m_representations;

    const std::string renamed = "<SegmentTemplate media='new-$Number$' duration='2'/>";
    // Only video is flagged, where a Representation left and another came. Audio and text are the
    // same as before. The surviving Representation comes first and already uses the new template.
    EXPECT_EQ(Refresh(mpd, content(RepXml("comes") + RepXml("stays", renamed))), "[video]");
    EXPECT_THAT(Ids(SetOf(mpd)->m_representations), ElementsAre("stays", "comes"));
    SegmentInfo info;
    ASSERT_TRUE(FirstRep(mpd)->getMediaSegment(1, info));
    EXPECT_EQ(info.m_refUrl, "new-1");

    EXPECT_TRUE(held[0]->m_removed);
    for (const auto& representation : held) {
        EXPECT_TRUE(representation->getMediaSegment(1, info));
        // The copy is now the sole owner, also of "stays": with a number template the refresh's
        // object takes the old one's place, whereas a timeline keeps its object. Both old objects
        // still answer, and a leftover reference would be a leak.
        EXPECT_EQ(representation.use_count(), 1);
    }
}

TEST(Merge, SetsAreMatchedByIdentityAndNewOnesJoin)
{
    MpdContainer mpd = Load(kLive, PeriodXml("", SetXml(kAudio + " lang='en'") + SetXml(kAudio + " lang='de'")));
    // The German set is found by its language although it has moved to the front, and its new
    // Representation raises the audio flag. The English set, which the refresh lacks, is kept, and
    // the added video set goes to the end without a flag.
    EXPECT_EQ(Refresh(mpd, PeriodXml("", SetXml(kAudio + " lang='de'", RepXml("new")) + SetXml(kVideo))), "[audio]");
    ASSERT_EQ(mpd.m_periods[0]->m_adaptationSets.size(), 3u);
    EXPECT_EQ(FirstRep(mpd, 0)->m_id, "v");
    EXPECT_EQ(FirstRep(mpd, 1)->m_id, "new");
    EXPECT_EQ(SetOf(mpd, 2)->m_streamType, StreamType::Video);
}

// Only a shared Representation, or else the order, tells which of two sets of one identity a refreshed set continues.
TEST(Merge, ASetThatARefreshAddsBesideALikeOneLeavesItAsItIs)
{
    const auto timeline = [](const std::string& id) { return RepXml(id, TimelineXml("<S t='0' d='2' r='1'/>")); };
    MpdContainer mpd = Load(kLive, PeriodXml("", SetXml(kVideo, timeline("hd"))));
    const auto playing = FirstRep(mpd);
    const std::string pair = SetXml(kVideo, timeline("hd")) + SetXml(kVideo, timeline("sd"));
    const std::string swapped = SetXml(kVideo, timeline("sd")) + SetXml(kVideo, timeline("hd"));
    // The first round adds the "sd" set, the second finds both again, and the third has them in
    // reverse order. The shared Representation must then outweigh the position, so that "hd" stays
    // first and is still the same object.
    for (const std::string& sets : {pair, pair, swapped}) {
        EXPECT_EQ(Refresh(mpd, PeriodXml("", sets)), "");
        ASSERT_EQ(mpd.m_periods[0]->m_adaptationSets.size(), 2u);
        EXPECT_EQ(FirstRep(mpd), playing);
        EXPECT_THAT(Ids(SetOf(mpd, 1)->m_representations), ElementsAre("sd"));
    }
}

TEST(Merge, SetsThatLookAlikeKeepTheirOwnRepresentations)
{
    const std::string content = PeriodXml("", SetXml(kAudio, RepXml("stereo")) + SetXml(kAudio, RepXml("surround")));
    MpdContainer mpd = Load(kLive, content);
    Refresh(mpd, content);
    // The attributes of both sets are equal, so matching by those alone could merge both refreshed
    // sets into the first.
    EXPECT_THAT(Ids(SetOf(mpd, 0)->m_representations), ElementsAre("stereo"));
    EXPECT_THAT(Ids(SetOf(mpd, 1)->m_representations), ElementsAre("surround"));
}

TEST(Merge, PeriodsSlideThroughTheManifest)
{
    MpdContainer mpd = Load(kLive, PeriodXml("start='PT0S'") + PeriodXml("start='PT10S'"));
    Refresh(mpd, PeriodXml("start='PT10S'") + PeriodXml("start='PT25S'"));
    // The Period at 0 has left the manifest but is still held, and the one at 10 s gets its
    // duration from its new successor: 25 - 10 = 15 s. The first start is that of the current
    // manifest, not of the oldest held Period.
    EXPECT_EQ(PeriodTimes(mpd), "0+10000 10000+15000 25000+-1");
    EXPECT_EQ(mpd.getFirstPeriodStartMs(), 10000);

    // The refresh shares no Period with the held ones but starts after the last, so it is
    // appended, the open Period is closed at 40 s, and no stream has to be told.
    EXPECT_EQ(Refresh(mpd, PeriodXml("start='PT40S'")), "");
    EXPECT_EQ(PeriodTimes(mpd), "0+10000 10000+15000 25000+15000 40000+-1");
    EXPECT_EQ(FirstRep(mpd, 0, 3)->m_id, "v");
}

TEST(Merge, AContinuedSetStillGrowsAfterItsPredecessorHasLeft)
{
    const auto continued = [](const std::string& entries) {
        // The property's value names Period "a", which the set continues. The refresh no longer
        // contains that Period, so the set has to be matched without it.
        return PeriodXml(
            "start='PT10S'",
            SetXml(kVideo, "<SupplementalProperty schemeIdUri='urn:mpeg:dash:period-connectivity:2015' value='a'/>" +
                               RepXml("v", TimelineXml(entries))));
    };
    MpdContainer mpd = Load(kLive, PeriodXml("id='a'") + continued("<S d='2'/>"));
    Refresh(mpd, continued("<S d='2' r='1'/>"));
    EXPECT_EQ(SegmentRefs(*FirstRep(mpd, 0, 1)), "0 2");
}

TEST(Merge, AGapErasesPeriodsAndTellsEveryStream)
{
    const std::string set = TimelineSet("<S d='2'/>");
    MpdContainer mpd =
        Load(kLive, PeriodXml("", set) + PeriodXml("start='PT10S'", set) + PeriodXml("start='PT20S'", set));
    const auto period = mpd.m_periods[1];
    const auto playing = FirstRep(mpd, 0, 1);

    // The start at 12 s matches neither 10 nor 20 s and falls between them. Both of those Periods
    // are erased, the first is stretched to 12 s, and the three stream types are flagged although
    // there is only video.
    EXPECT_EQ(Refresh(mpd, PeriodXml("", set) + PeriodXml("start='PT12S'", set)), "[video][audio][text]");
    EXPECT_EQ(PeriodTimes(mpd), "0+12000 12000+-1");
    EXPECT_FALSE(period->m_inCurrentMpd);
    EXPECT_TRUE(playing->m_removed);
    EXPECT_EQ(SegmentRefs(*playing), "0");
    // One owner each, namely the two pointers of this test. The erased Period has thus let go of
    // its Representations too, while a stream holding one can still read its segments.
    EXPECT_EQ(period.use_count() + playing.use_count(), 2);
}

TEST(Merge, TakesThePresentationsAttributes)
{
    const auto timing = [](const std::string& url) {
        return "<UTCTiming schemeIdUri='urn:mpeg:dash:utc:http-head:2014' value='" + url + "'/>";
    };
    const std::string period = PeriodXml("", TimelineSet("<S d='2'/>"));
    MpdContainer mpd = Load(kLive + " minimumUpdatePeriod='PT2S' minBufferTime='PT4S'", "");

    // This refresh has neither a Period nor a minimumUpdatePeriod, and even so the held value of 2
    // s must not be cleared.
    EXPECT_EQ(Refresh(mpd, timing("ignored"), ""), "") << "a refresh without a Period changes nothing";
    EXPECT_EQ(mpd.m_minimumUpdatePeriod, 2000);

    EXPECT_EQ(Refresh(mpd, period + timing("first")), "[video][audio][text][utc]");
    // The attributes follow different rules: type, presentation duration and update period are
    // taken from the refresh, the latter becoming absent, while the minimum buffer time is kept
    // when missing. The first timing source stays, so the second raises no flag.
    EXPECT_EQ(Refresh(mpd, period + timing("second"), "mediaPresentationDuration='PT2S'"), "[type]");
    EXPECT_FALSE(mpd.m_type);
    EXPECT_EQ(mpd.m_utcTimings.at(0).m_value, "first");
    EXPECT_EQ(mpd.m_mediaPresentationDuration, 2000);
    EXPECT_EQ(mpd.m_minimumUpdatePeriod, kAbsentTime);
    EXPECT_EQ(mpd.m_minBufferTime, 4000);
}

// The start at second 10 of a minute, and what a refresh writes.
TEST(Merge, OnlyAStartThatMovesByMoreThanAJitterIsARestart)
{
    const auto startingAt = [](const std::string& time, const std::string& type = kLive) {
        return Load(type + (time.empty() ? "" : " availabilityStartTime='2026-01-01T00:00:" + time + "Z'"), "");
    };
    const MpdContainer mpd = startingAt("10");
    const struct {
        const char* time;
        bool restarted;
    } rows[] = {{"10", false}, {"09.999", false}, {"11.5", false}, {"08", false},
                {"13", true},  {"07", true},      {"", false}};
    // Moves of up to 2 s, as from 10 to 08, count as jitter, and 3 s in either direction as a
    // restart. A missing start time tells nothing, and neither does a static manifest, however far
    // away its start is.
    for (const auto& row : rows) EXPECT_EQ(mpd.isRestartedBy(startingAt(row.time)), row.restarted) << row.time;
    EXPECT_FALSE(mpd.isRestartedBy(startingAt("30", "type='static'")));
}

// Its old Periods stand for other media, so none of them is merged with the new ones, and the new start holds; also
// for a manifest that turns dynamic with the presentation's first start.
TEST(Merge, ARestartedTimelineTakesThePlaceOfAllThatIsHeld)
{
    const auto startingAt = [](const std::string& time) {
        return kLive + " availabilityStartTime='2026-01-01T00:00:" + time + "Z'";
    };
    MpdContainer mpd = Load(startingAt("10"), PeriodXml("id='a' start='PT0S'") + PeriodXml("id='b' start='PT20S'"));
    const std::shared_ptr<Representation> old = FirstRep(mpd);
    // Period "a" has the same id and start as before and would otherwise be matched. Its
    // Representation has to be a new object, with the old one marked as removed for the streams
    // that hold it.
    EXPECT_EQ(Refresh(mpd, PeriodXml("id='a' start='PT0S'"), startingAt("40")), "[video][audio][text]");
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("a"));
    EXPECT_NE(FirstRep(mpd), old);
    EXPECT_TRUE(old->m_removed);
    EXPECT_EQ(mpd.getAvailabilityStartTimeSec(), Load(startingAt("40"), "").getAvailabilityStartTimeSec());

    MpdContainer onDemand = Load("type='static' mediaPresentationDuration='PT20S'", PeriodXml("id='a'"));
    // Only the type flag matters here, so other flags may be raised beside it. The static manifest
    // had no start time, and the one from the refresh is adopted.
    EXPECT_THAT(Refresh(onDemand, PeriodXml("id='a' start='PT0S'"), startingAt("40")), testing::HasSubstr("[type]"));
    EXPECT_EQ(onDemand.getAvailabilityStartTimeSec(), mpd.getAvailabilityStartTimeSec());
}

}  // namespace
