// What each level of a manifest hands down: BaseURLs, segment descriptions with their timelines, common attributes.
#include "Manifests.h"
#include "support/Platform.h"

using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;

namespace {

// Parses manifests that state the same thing on several levels and compares what arrives at the
// Representations. The helpers Set, Rep and Template reach the parsed objects by position, so the
// order of elements in a text fixes the indexes used below it. BaseUrl and Describe put the
// results into a comparable form. The timeline tests that compare segments run postProcess after
// the parse and before they read the timeline.
auto BaseUrl(const char* url, uint32_t priority, uint32_t weight, const char* location, double offset = 0.0,
             bool complete = true)
{
    return FieldsAre(url, priority, weight, location, offset, complete, BaseURLType::State::Free);
}

// Each segment as "<start>+<duration> ".
std::string Describe(const SegmentTimeline& timeline)
{
    std::string text;
    // Indexing yields single segments, not entries, so an S with r='2' appears three times. The
    // space after each segment is part of the expected texts.
    for (int64_t i = 0; i < timeline.size(); ++i)
        text += std::to_string(timeline[i].m_startTime) + "+" + std::to_string(timeline[i].m_duration) + " ";
    return text;
}

TEST(MpdInheritance, RelativeBaseUrlsStayWithTheirParentsCdn)
{
    const Parsed mpd(R"(<MPD>
        <BaseURL priority="1" weight="3" serviceLocation="A" availabilityTimeOffset="1.5" availabilityTimeComplete="false">http://a.test/x/</BaseURL>
        <BaseURL priority="2" serviceLocation="B">http://b.test/</BaseURL>
        <Period><AdaptationSet>
          <Representation bandwidth="1"/>
          <Representation bandwidth="1"><BaseURL priority="9" availabilityTimeOffset="2">
             v/ </BaseURL><BaseURL>../w/</BaseURL></Representation>
          <Representation bandwidth="1"><BaseURL weight="5">http://c.test/</BaseURL></Representation>
        </AdaptationSet></Period></MPD>)");
    EXPECT_THAT(mpd.Rep(0).m_baseURLs,
                ElementsAre(BaseUrl("http://a.test/x/", 1, 3, "A", 1.5, false), BaseUrl("http://b.test/", 2, 1, "B")));
    // Each child URL is combined with both parents before the next child is taken. Priority,
    // weight and location come from the parent, so the child's priority 9 has no effect, while the
    // offset is back at 0. White space around v/ is dropped, and ../w/ cannot climb above the root
    // of b.test.
    EXPECT_THAT(mpd.Rep(1).m_baseURLs,
                ElementsAre(BaseUrl("http://a.test/x/v/", 1, 3, "A"), BaseUrl("http://b.test/v/", 2, 1, "B"),
                            BaseUrl("http://a.test/w/", 1, 3, "A"), BaseUrl("http://b.test/w/", 2, 1, "B")));
    // An absolute URL replaces the inherited list and takes nothing from it: the priority is the
    // default 1 and the location is empty.
    EXPECT_THAT(mpd.Rep(2).m_baseURLs, ElementsAre(BaseUrl("http://c.test/", 1, 5, "")));
}

TEST(MpdInheritance, AColonInARelativeBaseUrlIsPartOfItsPath)
{
    const Parsed mpd(
        InSet("<BaseURL>media/01:02/</BaseURL><BaseURL>12:00/</BaseURL><BaseURL>b/</BaseURL>" + kRepresentation));
    // In 12:00/ the part before the colon starts with a digit, so it cannot be a URL scheme. The
    // paths resolve against the directory of the manifest URL.
    EXPECT_THAT(mpd.Rep().m_baseURLs, ElementsAre(Field(&BaseURLType::m_url, "http://origin.test/show/media/01:02/"),
                                                  Field(&BaseURLType::m_url, "http://origin.test/show/12:00/"),
                                                  Field(&BaseURLType::m_url, "http://origin.test/show/b/")));
}

TEST(MpdInheritance, WithoutADescriptionTheBaseUrlNamesTheOneFile)
{
    const std::string text = InPeriod(R"(<BaseURL>p/</BaseURL><AdaptationSet><BaseURL>s/</BaseURL>
        <Representation bandwidth="1"><BaseURL>en.vtt</BaseURL></Representation></AdaptationSet>)");
    const Parsed mpd(text);
    EXPECT_TRUE(mpd.Rep().isSingleSegmentBase());
    EXPECT_EQ(mpd.Rep().selectBaseUrl().m_url, "http://origin.test/show/p/s/en.vtt");

    MpdContainer unplaced;
    // The text is the one that has just parsed; what refuses it is the manifest's own address,
    // against which its relative URLs would have to resolve.
    EXPECT_FALSE(mpdparser::mpdparser_parse_mpdstr(unplaced, "not a URL", text));
}

TEST(MpdInheritance, ATemplateIsOverriddenLevelByLevelForTheSiblingsAfterIt)
{
    const Parsed mpd(InPeriod(R"(
        <SegmentTemplate media="period" initialization="init" timescale="1000" duration="2000" presentationTimeOffset="7"
                         availabilityTimeOffset="1.5" availabilityTimeComplete="false"/>
        <AdaptationSet>
          <Representation bandwidth="1"/>
          <SegmentTemplate media="set" duration="PT3.9S"/>
          <Representation bandwidth="1"><SegmentTemplate startNumber="0" availabilityTimeComplete="true"/></Representation>
          <Representation bandwidth="1"/>
        </AdaptationSet>)"));
    const auto summary = [&](size_t index) {
        const SegmentTemplate& t = mpd.Template(index);
        return std::tuple(t.m_mediaTemplate.getStringPattern(), t.m_duration, t.m_startNumber,
                          t.m_initializationTemplate.getStringPattern(), t.m_timescale, t.m_presentationTimeOffset,
                          t.m_availabilityTimeOffset, t.m_availabilityTimeComplete);
    };
    // The first Representation stands before the set's template and so sees the period's. From
    // there on the set's media and duration apply, with PT3.9S read as 3. The startNumber 0 stays
    // inside its Representation, and the next one is back at 1.
    EXPECT_THAT(summary(0), FieldsAre("period", 2000, 1, "init", 1000, 7, 1.5, false));
    EXPECT_THAT(summary(1), FieldsAre("set", 3, 0, "init", 1000, 7, 1.5, false));
    EXPECT_THAT(summary(2), FieldsAre("set", 3, 1, "init", 1000, 7, 1.5, false));
}

TEST(MpdInheritance, OnlyADescriptionOfTheSameKindIsInherited)
{
    const Parsed mpd(InSet(R"(
        <SegmentList timescale="10" duration="20"><Initialisation sourceURL="i" range="0-9"/><SegmentURL media="a" mediaRange="1-2"/></SegmentList>
        <Representation bandwidth="1"><SegmentList><Initialization range="0-5"/></SegmentList></Representation>
        <Representation bandwidth="1"><SegmentList><SegmentURL media="b"/><SegmentURL media="c"/></SegmentList></Representation>
        <Representation bandwidth="1"><SegmentBase indexRange="6-7"/></Representation>)"));
    const auto list = [&](size_t index) {
        // The cast to a reference throws if the Representation is of another kind, and the lambda
        // returns a copy of the list.
        return dynamic_cast<SegmentListRepresentation&>(mpd.Rep(index)).m_segmentList;
    };
    // The range is overridden while the sourceURL is kept, so an initialization is merged by
    // attribute. Segment URLs are taken over as a whole or replaced as a whole: b and c do not
    // join a.
    EXPECT_THAT(list(0).m_initialization, FieldsAre("0-5", "i"));
    EXPECT_THAT(list(0).m_segmentURLs, ElementsAre(FieldsAre("a", "1-2")));
    EXPECT_THAT(list(1).m_segmentURLs, ElementsAre(FieldsAre("b", ""), FieldsAre("c", "")));
    EXPECT_EQ(list(1).m_timescale, 10);

    // The set's list gives a SegmentBase nothing, so the timescale is 1 and not 10, and there is
    // no initialization.
    const SingleSegmentBase& single = dynamic_cast<SingleSegmentRepresentation&>(mpd.Rep(2)).m_segmentBase;
    EXPECT_THAT(std::tie(single.m_timescale, single.m_hasInitialization, single.m_hasIndexRange, single.m_indexRange),
                FieldsAre(1, false, true, "6-7"));
}

TEST(MpdInheritance, ARepresentationOverridesItsSetsAttributesAndAddsToItsLists)
{
    const Parsed mpd(InPeriod(R"(
        <AdaptationSet mimeType="video/mp4" codecs="avc1" sar="1:1" width="1920" height="1080" frameRate="25" maxPlayoutRate="4" audioSamplingRate="1 2">
          <Representation id="r" bandwidth="500" codecs="hvc1" height="540" frameRate="30000/1001">
            <ContentProtection value="own"/><InbandEventStream value="own"/>
          </Representation>
          <ContentProtection value="set"/><InbandEventStream value="set"/><AudioChannelConfiguration schemeIdUri="s" value="2"/>
        </AdaptationSet>)"));
    const auto protection = [](const char* value) { return Field(&ContentProtection_t::m_value, value); };
    const auto stream = [](const char* value) { return Field(&EventStreamType::m_value, value); };
    // FieldsAre needs one matcher per field, so the cast limits the comparison to the base class,
    // and a field added there needs a matcher here. The set's descriptors come first in the lists
    // although they follow the Representation in the text; for a SegmentTemplate, position does
    // matter.
    EXPECT_THAT(static_cast<const RepresentationBase&>(mpd.Rep()),
                FieldsAre("video/mp4", "hvc1", 4.0, 1920, 540, "1 2", "1:1", 0,
                          ElementsAre(protection("set"), protection("own")), ElementsAre(stream("set"), stream("own")),
                          ElementsAre(FieldsAre("s", "2"))));
    EXPECT_EQ(mpd.Rep().m_id, "r");
    EXPECT_EQ(mpd.Rep().m_bandwidth, 500u);
}

TEST(MpdInheritance, ASetsProducerReferenceTimeGoesToThePositionItsIdNames)
{
    const Parsed mpd(InSet(R"(
        <ProducerReferenceTime id="1" type="first"/><ProducerReferenceTime id="1" type="second"/>
        <ProducerReferenceTime id="2" type="set"/><ProducerReferenceTime id="3"/><ProducerReferenceTime id="-2"/>
        <Representation bandwidth="1"/><Representation bandwidth="1"/>
        <Representation bandwidth="1"><ProducerReferenceTime type="own"/></Representation>)"));
    // The id is a position counted from 0. No entry has id 0, the first of the two with id 1 wins,
    // and the one with id 2 yields to the Representation's own. The ids 3 and -2 match no position
    // and are ignored.
    EXPECT_TRUE(mpd.Rep(0).m_producerReferenceTime.IsEmpty());
    EXPECT_EQ(mpd.Rep(1).m_producerReferenceTime.m_type, "first");
    EXPECT_EQ(mpd.Rep(2).m_producerReferenceTime.m_type, "own");
}

std::string WithTimeline(const std::string& entries)
{
    return "<SegmentTemplate><SegmentTimeline>" + entries + "</SegmentTimeline></SegmentTemplate>";
}

TEST(MpdTimeline, ExpandsRepeatsWithinAPeriodOfTenSeconds)
{
    // A negative r, -5 as well as -1, repeats up to the next t or the period's end at 10. The
    // count is rounded up: from 0 to 5 in steps of 2 gives 0, 2 and 4, the last running past 5. An
    // open entry gives nothing if the next S has no t, starts earlier, or the entry has no
    // duration. In the last case 1 + 9223372036854775807 overflows, and the timeline ends before
    // that entry.
    const std::pair<const char*, const char*> cases[] = {
        {"<S d='2' r='2'/> <Other/> <S d='3'/>", "0+2 2+2 4+2 6+3 "},
        {"<S t='1' d='2'/><S t='5' d='1'/><S d='2'/>", "1+2 5+1 6+2 "},
        {"<S d='2' r='-1'/><Other/><S t='4' d='1'/>", "0+2 2+2 4+1 "},
        {"<S t='-1' d='2' r='-1'/><S t='3' d='1'/>", "-1+2 1+2 3+1 "},
        {"<S d='2' r='-5'/><S t='5' d='1'/>", "0+2 2+2 4+2 5+1 "},
        {"<S d='1'/><S d='4' r='-1'/><Other/>", "0+1 1+4 5+4 9+4 "},
        {"<S t='3' d='2' r='-1'/><S d='1'/>", "3+1 "},
        {"<S t='5' d='2' r='-1'/><S t='3' d='1'/>", "3+1 "},
        {"<S r='-1'/><S t='3' d='1'/><S r='-1'/>", "3+1 "},
        {"<S d='1'/><S d='9223372036854775807' r='2'/><S t='3' d='1'/>", "0+1 "},
    };
    for (const auto& [entries, segments] : cases) {
        Parsed mpd(InSet(WithTimeline(entries) + kRepresentation));
        ASSERT_TRUE(mpd.postProcess());
        EXPECT_EQ(Describe(mpd.Template().m_segmentTimeline), segments) << entries;
    }
}

TEST(MpdTimeline, LogsEachEntryOnceWhateverItsRepeatCount)
{
    const testsupport::LogCapture log;
    Parsed(
        InSet(WithTimeline("<S t='7' d='2' r='2000000'/><S d='3' r='-1'/><S t='4000018' d='1'/>") + kRepresentation));
    EXPECT_EQ(log.Count("Debug:tmpNode.m_t"), 3u);
    EXPECT_TRUE(log.Contains("Debug:tmpNode.m_t[7] m_startTime[7] m_duration[2] r[2000000]"));
    // The first entry has 2000001 segments and ends at 7 + 2 * 2000001 = 4000009. The 9 units left
    // before 4000018 hold three segments of 3, so the open repeat is logged as 2.
    EXPECT_TRUE(log.Contains("Debug:tmpNode.m_t[4000009] m_startTime[4000009] m_duration[3] r[2]"));
}

TEST(MpdTimeline, AnOpenRepeatGivesNothingWhileThePeriodHasNoEnd)
{
    Parsed mpd("<MPD type='dynamic'><Period><AdaptationSet>" + WithTimeline("<S d='1'/><S d='2' r='-1'/>") +
               kRepresentation + "</AdaptationSet></Period></MPD>");
    ASSERT_TRUE(mpd.postProcess());
    // Neither a duration nor a following period limits the open repeat, so it is dropped, while
    // the entry before it stays.
    EXPECT_EQ(Describe(mpd.Template().m_segmentTimeline), "0+1 ");
}

TEST(MpdTimeline, StartTimesFollowTheOffsetOfTheLevelThatUsesTheTimeline)
{
    Parsed mpd(InSet(R"(
        <SegmentTemplate presentationTimeOffset="97"><SegmentTimeline><S t="100" d="4"/><S d="4" r="-1"/></SegmentTimeline></SegmentTemplate>
        <Representation bandwidth="1"/>
        <Representation bandwidth="1"><SegmentTemplate presentationTimeOffset="100"/></Representation>
        <Representation bandwidth="1">)" +
                     WithTimeline("<S t='98' d='1'/>") + "</Representation>"));
    ASSERT_TRUE(mpd.postProcess());
    // With the offset 97 the entry at 100 starts at 3, and one more segment at 7 reaches the
    // period's end at 10. With the offset 100 the same entries start at 0, which leaves room for
    // two more. The third Representation has its own timeline but the inherited offset: 98 - 97 =
    // 1.
    EXPECT_EQ(Describe(mpd.Template(0).m_segmentTimeline), "3+4 7+4 ");
    EXPECT_EQ(Describe(mpd.Template(1).m_segmentTimeline), "0+4 4+4 8+4 ");
    EXPECT_EQ(Describe(mpd.Template(2).m_segmentTimeline), "1+1 ");
    // Just the start time is shifted; m_t keeps the value from the manifest.
    EXPECT_EQ(mpd.Template(1).m_segmentTimeline.front().m_t, 100);
}

}  // namespace
