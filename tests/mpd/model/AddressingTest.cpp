/*
 * Checks how a Representation turns numbers into times, URLs and byte ranges and back, for number
 * templates, timelines, lists and indexed files. Most tests parse a small live manifest and ask
 * its one Representation; the overflow test fills the template object directly. Media times count
 * from the Period's start, in microseconds, and many calls also take the Period's duration, which
 * may be unknown. An indexed file is the one kind that needs a step in between: it has no segments
 * until its index has been added.
 */
#include "Manifests.h"

namespace {

using namespace manifests;

constexpr int64_t kSecondUs = 1'000'000;
// Any negative duration would do as unknown in principle; this one is a whole -1 ms in
// microseconds.
constexpr int64_t kUnknownUs = -1000;

std::shared_ptr<Representation> Addressed(const std::string& description, const std::string& periodAttributes = "")
{
    // The manifest is a temporary that is gone on return. The shared pointer keeps the
    // Representation alive, so it has to answer without its container.
    return FirstRep(Load(kLive, PeriodXml(periodAttributes, SetXml(kVideo, RepXml("v", description)))));
}

TEST(Addressing, NumberTemplate)
{
    const auto rep = Addressed(
        "<ContentProtection schemeIdUri='urn:x'/>"
        "<SegmentTemplate timescale='1000' duration='2000' initialization='$RepresentationID$/init-$Number$.mp4'"
        " media='$RepresentationID$/$Number%03d$.m4s'/>");
    // Segments last 2000 / 1000 = 2 s and are numbered from 1 by default. A time before the Period
    // gives the first number, and a boundary belongs to the segment that starts there: 4 s is
    // number 3, one microsecond less is 2.
    EXPECT_EQ(rep->getSegmentNum(-5 * kSecondUs, kUnknownUs), 1);
    EXPECT_EQ(rep->getSegmentNum(4 * kSecondUs - 1, kUnknownUs), 2);
    EXPECT_EQ(rep->getSegmentNum(4 * kSecondUs, kUnknownUs), 3);
    EXPECT_EQ(rep->getSegmentTimeUs(3), 4 * kSecondUs);
    // In 9 s a fifth segment starts at 8 s and is cut to 1 s. With the end unknown there is no
    // last number, and segment 5 keeps its nominal 2 s.
    EXPECT_EQ(rep->getLastSegmentNum(9 * kSecondUs), 5);
    EXPECT_EQ(rep->getSegmentDurationUs(5, 9 * kSecondUs), kSecondUs);
    EXPECT_EQ(rep->getLastSegmentNum(kUnknownUs), kNoSegment);
    EXPECT_EQ(rep->getSegmentDurationUs(5, kUnknownUs), 2 * kSecondUs);

    SegmentInfo info;
    ASSERT_TRUE(rep->getInitialization(info));
    // An initialisation URL has no segment number, so $Number$ becomes 0 there. For media, %03d
    // pads 5 to 005.
    EXPECT_EQ(info.m_url, kOrigin + "v/init-0.mp4");
    ASSERT_TRUE(rep->getMediaSegment(5, info));
    EXPECT_EQ(info.m_url, kOrigin + "v/005.m4s");
    EXPECT_EQ(info.m_refUrl, "v/005.m4s");
    EXPECT_EQ(info.m_range, "");
    EXPECT_EQ(info.m_contentProtections.size(), 1u);
    EXPECT_FALSE(Addressed(kNumbered)->getInitialization(info));
}

TEST(Addressing, ADurationOfNoWholeMicrosecondsDoesNotDrift)
{
    const auto rep = Addressed("<SegmentTemplate timescale='48000' duration='96256' media='$Number$'/>");
    // A segment lasts 96256 / 48000 = 2.005333... s, and three of them end at exactly 6.016 s. A
    // duration rounded down to microseconds would make room for a fourth.
    EXPECT_EQ(rep->getLastSegmentNum(6'016'000), 3);
    // Number 2 starts at 2005333.33 us, which no whole microsecond hits, so both directions must
    // round in a way that agrees. For 850,000,000 the ticks times a million exceed 64 bits.
    for (const int32_t num : {2, 3, 4, 850'000'000}) {
        EXPECT_EQ(rep->getSegmentNum(rep->getSegmentTimeUs(num), kUnknownUs), num);
        EXPECT_EQ(rep->getSegmentNum(rep->getSegmentTimeUs(num) - 1, kUnknownUs), num - 1);
    }
}

TEST(Addressing, Timeline)
{
    const auto rep = Addressed(TimelineXml("<S t='51000' d='2000' r='1'/><S d='3000'/><S t='60000' d='2000'/>",
                                           "timescale='1000' startNumber='10' presentationTimeOffset='50000'"));
    EXPECT_TRUE(rep->isSegmentTimeLine());
    // Less the offset of 50000, the segments cover 1-3, 3-5, 5-8 and 10-12 s, with a hole from 8
    // to 10 s. Second 9 lies in the hole and belongs to the segment before it; times outside the
    // timeline give the first or the last number.
    EXPECT_EQ(SegmentRefs(*rep, 10), "51000 53000 55000 60000");
    const std::pair<int64_t, int32_t> numberAtSecond[] = {{0, 10}, {3, 11}, {4, 11}, {9, 12}, {10, 13}, {99, 13}};
    for (const auto& [second, num] : numberAtSecond) {
        EXPECT_EQ(rep->getSegmentNum(second * kSecondUs, kUnknownUs), num) << second;
    }
    EXPECT_EQ(rep->getSegmentTimeUs(12), 5 * kSecondUs);
    EXPECT_EQ(rep->getSegmentDurationUs(12, kUnknownUs), 3 * kSecondUs);
    EXPECT_EQ(rep->getMaxSegmentDuration(), 3000.0f);

    SegmentInfo info;
    // Past the end there is nothing to fetch. The time stays at the last segment's start, 10 s,
    // and the duration is 0.
    EXPECT_FALSE(rep->getMediaSegment(14, info));
    EXPECT_EQ(rep->getSegmentTimeUs(14), 10 * kSecondUs);
    EXPECT_EQ(rep->getSegmentDurationUs(14, kUnknownUs), 0);
}

TEST(Addressing, ALastEntryWithNegativeRepeatRunsToThePeriodsEnd)
{
    const std::string timeline = TimelineXml("<S t='100' d='3'/><S d='2' r='-1'/>", "presentationTimeOffset='100'");
    // The Period ends at 100 + 9 = 109, where the segment from 107 ends too, so none is added. One
    // millisecond more needs another at 109. With 3 s the Period is over at 103, before the open
    // entry begins, and without a duration that entry yields nothing yet.
    EXPECT_EQ(SegmentRefs(*Addressed(timeline, "duration='PT9S'")), "100 103 105 107");
    EXPECT_EQ(SegmentRefs(*Addressed(timeline, "duration='PT9.001S'")), "100 103 105 107 109");
    EXPECT_EQ(SegmentRefs(*Addressed(timeline, "duration='PT3S'")), "100");
    EXPECT_EQ(SegmentRefs(*Addressed(timeline)), "100");
}

TEST(Addressing, List)
{
    const auto rep = Addressed(
        "<BaseURL>all.mp4</BaseURL><SegmentList duration='4' startNumber='0'><Initialization range='0-99'/>"
        "<SegmentURL mediaRange='100-199'/><SegmentURL media='second.m4s'/></SegmentList>");
    SegmentInfo info;
    ASSERT_TRUE(rep->getInitialization(info));
    // An entry without a media URL is a range of the BaseURL's file. A media URL replaces the file
    // name and, without a mediaRange, leaves the range empty, hence the trailing blank further
    // down.
    EXPECT_EQ(info.m_url + " " + info.m_range, kOrigin + "all.mp4 0-99");
    ASSERT_TRUE(rep->getMediaSegment(0, info));
    EXPECT_EQ(info.m_url + " " + info.m_range, kOrigin + "all.mp4 100-199");
    ASSERT_TRUE(rep->getMediaSegment(1, info));
    EXPECT_EQ(info.m_url + " " + info.m_range, kOrigin + "second.m4s ");
    EXPECT_FALSE(rep->getMediaSegment(2, info));

    // The last entry lasts to the Period's end, when that is known.
    EXPECT_EQ(rep->getSegmentDurationUs(1, 9 * kSecondUs), 5 * kSecondUs);
    EXPECT_EQ(rep->getSegmentNum(8 * kSecondUs, 9 * kSecondUs), 1);
    EXPECT_EQ(rep->getSegmentDurationUs(1, kUnknownUs), 4 * kSecondUs);
}

TEST(Addressing, IndexedFileWithItsRangesInTheManifest)
{
    const auto rep = Addressed(
        "<BaseURL>all.mp4</BaseURL><SegmentBase indexRange='800-899'><Initialization range='0-799'/></SegmentBase>");
    SegmentInfo info;
    rep->getIndex(info);
    EXPECT_EQ(info.m_url + " " + info.m_range, kOrigin + "all.mp4 800-899");
    ASSERT_TRUE(rep->getInitialization(info));
    EXPECT_EQ(info.m_range, "0-799");
}

TEST(Addressing, IndexedFileLearnsItsSegmentsFromItsIndex)
{
    const auto rep = Addressed("<BaseURL>all.mp4</BaseURL><SegmentBase indexRange='800-899'/>");
    SegmentInfo info;
    // With no Initialization range in the manifest, the file's URL is filled in although the call
    // returns false, and the index request carries no range, not even the 800-899 given here.
    EXPECT_FALSE(rep->getInitialization(info));
    EXPECT_EQ(info.m_url, kOrigin + "all.mp4");
    rep->getIndex(info);
    EXPECT_EQ(info.m_range, "");
    EXPECT_FALSE(rep->sidxLoaded());
    EXPECT_FALSE(rep->getMediaSegment(0, info));

    // The entry marked true is the initialisation part: it is taken out of the caller's list,
    // which shrinks from 4 to 3, and supplies the range 0-799. Media segments count from 0. The
    // last one's offset plus size exceeds 64 bits, so it has a number but cannot be fetched.
    std::vector<SubSegment> index{{0, 0, 0, 800, true},
                                  {0, 2 * kSecondUs, 900, 100},
                                  {2 * kSecondUs, 2'500'999, 1000, 50},
                                  {5 * kSecondUs, kSecondUs, INT64_MAX - 5, 50}};
    rep->addSubSegments(index);
    EXPECT_EQ(index.size(), 3u);
    EXPECT_TRUE(rep->sidxLoaded());
    ASSERT_TRUE(rep->getInitialization(info));
    EXPECT_EQ(info.m_range, "0-799");
    EXPECT_EQ(rep->getLastSegmentNum(kUnknownUs), 2);
    EXPECT_EQ(rep->getSegmentNum(3 * kSecondUs, kUnknownUs), 1);
    // Durations are given in whole milliseconds: 2500.999 ms become 2500.
    EXPECT_EQ(rep->getMaxSegmentDuration(), 2500.0f);
    ASSERT_TRUE(rep->getMediaSegment(1, info));
    EXPECT_EQ(info.m_range, "1000-1049");
    EXPECT_FALSE(rep->getMediaSegment(2, info));
}

TEST(Addressing, DescriptionsThatCannotBeTimedHaveNoSegments)
{
    // The last timeline fits into 64 bits in ticks but not in microseconds. The others lack a
    // duration, a usable timescale or segments.
    const std::string descriptions[] = {
        "<SegmentTemplate media='$Number$' duration='2' timescale='0'/>",
        "<SegmentTemplate media='$Number$'/>",
        "<SegmentList duration='2'/>",
        "<SegmentList><SegmentURL media='a'/></SegmentList>",
        TimelineXml(""),
        TimelineXml("<S d='2'/>", "timescale='0'"),
        TimelineXml("<S t='9223372036854775000' d='2'/>"),
    };
    for (const std::string& description : descriptions) {
        SCOPED_TRACE(description);
        const auto rep = Addressed(description, "duration='PT10S'");
        EXPECT_EQ(rep->getSegmentNum(0, 10 * kSecondUs), kNoSegment);
        for (const int32_t num : {INT32_MIN, -1, 0, 1, 2, INT32_MAX}) {
            SegmentInfo info;
            EXPECT_FALSE(rep->getMediaSegment(num, info));
            EXPECT_EQ(rep->getSegmentTimeUs(num), 0);
            EXPECT_EQ(rep->getSegmentDurationUs(num, 10 * kSecondUs), 0);
        }
    }
    // For a template with an unknown end kNoSegment means that there is no last number. Here 0,
    // one less than the first number 1, makes a loop from first to last run zero times.
    EXPECT_EQ(Addressed(descriptions[1])->getLastSegmentNum(kUnknownUs), 0) << "empty, not endless";
}

// The sanitizers judge the arithmetic; a number that is answered must also be one that can be fetched.
TEST(Addressing, ExtremeValuesNeverOverflow)
{
    const int64_t extremes[] = {0, 1, 3, INT32_MAX, UINT32_MAX, INT64_MAX - 1, INT64_MIN};
    // Several results are dropped on purpose, as those calls are made for their arithmetic alone.
    const auto probe = [&](const SegmentTemplate& description) {
        description.getMaxSegmentDuration();
        for (const int64_t us : extremes) {
            const int32_t num = description.getSegmentNum(us, us);
            EXPECT_EQ(num == kNoSegment, description.getSegmentRefUrl("v", 1, num).empty());
            description.getSegmentDurationUs(description.getLastSegmentNum(us), us);
        }
    };
    for (const int64_t a : extremes) {
        for (const int64_t b : extremes) {
            for (const int64_t c : extremes) {
                SegmentTemplate description;
                description.m_mediaTemplate.setStringPattern("$Time$");
                description.m_timescale = a;
                description.m_duration = b;
                description.m_startNumber = c;
                probe(description);

                // The same values now go through a timeline. The fixed duration is cleared so that
                // the entries alone give the times, and the merge comes before closing because it
                // may bring in the open-ended entry that closing fills.
                description.m_duration = 0;
                description.m_startNumber = 1;
                description.m_hasSegmentTimeline = true;
                SegmentTemplate newer = description;
                description.m_segmentTimeline.append(b, c, 2, a);
                newer.m_segmentTimeline.append(c, c, INT32_MAX, b);
                newer.m_segmentTimeline.appendOpenEnded(a, b, c);
                description.updateSegmentTimeline(newer);
                description.closeTimeline(c);
                probe(description);
                description.m_segmentTimeline.setPresentationTimeOffset(c);
                probe(description);
            }
        }
    }
}

TEST(Addressing, LowLatencyNeedsAnOffsetAndIncompleteSegments)
{
    const auto with = [](const std::string& onBaseUrl, const std::string& onTemplate) {
        return Addressed("<BaseURL " + onBaseUrl + ">http://a.test/</BaseURL><SegmentTemplate " + onTemplate + "/>");
    };
    const std::string offset = " availabilityTimeOffset='0.75'";
    const std::string incomplete = " availabilityTimeComplete='false'";
    // The offsets of BaseURL and template add up: 0.75 + 0.75 = 1.5. For low latency, offset and
    // incompleteness may each stand on either element, but neither is enough alone.
    EXPECT_EQ(with(offset, offset)->getAvailabilityTimeOffset(), 1.5);
    EXPECT_FALSE(with(offset, offset)->isLowLatency());
    EXPECT_FALSE(with(incomplete, incomplete)->isLowLatency());
    EXPECT_TRUE(with(incomplete, offset)->isLowLatency());
    EXPECT_TRUE(with(offset, incomplete)->isLowLatency());
}

}  // namespace
