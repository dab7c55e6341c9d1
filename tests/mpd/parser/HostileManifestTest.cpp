// Manifests of at most 1 MB that ask for gigabytes, and the large honest ones that must still parse.
#include "Manifests.h"

namespace {

// Builds small texts that multiply when they are parsed, either through repeat counts or through
// what a parent hands to thousands of children. RefusedWithinBudget tells whether such a text was
// refused and checks the memory and time of the parse, while Parsed is used where the result
// itself is examined. The accepting tests mark the other side of the limit, so a tighter budget
// shows up there and a looser one in the refusals.
std::string Repeat(const std::string& text, int count)
{
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

// The attributes follow the tag name directly, so a caller has to begin them with a space.
std::string Timeline(const std::string& entries, const std::string& attributes = {})
{
    return "<SegmentTemplate" + attributes + "><SegmentTimeline>" + entries + "</SegmentTimeline></SegmentTemplate>";
}

// A timeline holds an S as one run, so that a repeat count, even one that a Representation inherits, costs nothing.
TEST(HostileManifest, RepeatsCostOnlyTheirText)
{
    // The last case hands 2000 entries to 1000 Representations, 2000000 in all, and must still
    // parse. The refused timeline further down hands 20000 entries to 10000, which makes
    // 200000000.
    const std::string cases[] = {
        Timeline("<S d='1' r='2000000000'/>") + kRepresentation,
        Timeline("<S d='1' r='-1'/><S t='9000000000000000000' d='1'/>") + kRepresentation,
        Timeline(Repeat("<S d='1' r='100000'/>", 1000)) + kRepresentation,
        Timeline("<S d='1' r='100000'/>") + Repeat(kRepresentation, 1000),
        Timeline(Repeat("<S d='1' r='100000'/><S d='2'/>", 1000)) + Repeat(kRepresentation, 1000),
    };
    for (const std::string& content : cases)
        EXPECT_FALSE(RefusedWithinBudget(InSet(content))) << content.substr(0, 100);
}

// Live manifests of a few kilobytes whose windows hold days of segments, addressed by number and by time.
TEST(HostileManifest, LongTimeShiftWindowsParse)
{
    constexpr int kDayOfSeconds = 86400, kWeekOfTwoSeconds = 302400;
    const std::string dayPerRepresentation = "<Representation bandwidth='1'>" +
                                             Timeline("<S t='0' d='1000' r='86399'/>", " timescale='1000'") +
                                             "</Representation>";
    // The attribute r counts the repeats after the first segment, so r='86399' gives 86400
    // segments. With a timescale of 1000, d='1000' lasts 1000000 microseconds.
    const struct {
        std::string content;
        int segments;
        int64_t segmentUs;
    } cases[] = {
        {Repeat(dayPerRepresentation, 25), kDayOfSeconds, 1000000},
        {Timeline("<S d='2000' r='302399'/>", " timescale='1000'") + Repeat(kRepresentation, 14), kWeekOfTwoSeconds,
         2000000},
        {Timeline("<S d='1' r='5000000'/>", " timescale='1000'") + kRepresentation, 5000001, 1000},
    };
    for (const auto& [content, segments, segmentUs] : cases) {
        const std::string text =
            "<MPD type='dynamic' availabilityStartTime='2030-01-01T00:00:00Z'><Period start='PT0S'>"
            "<AdaptationSet>" +
            content + "</AdaptationSet></Period></MPD>";
        const Parsed mpd(text);
        const Representation& last = *mpd.Set().m_representations.back();
        EXPECT_EQ(last.getLastSegmentNum(-1), segments) << text.substr(0, 200);
        // Numbers start at 1, so segment n starts after n - 1 durations. For the week this is
        // 302399 * 2000000 = 604798000000, which needs the 64 bits that segmentUs brings to the
        // product.
        const int64_t lastStartUs = (segments - 1) * segmentUs;
        EXPECT_EQ(last.getSegmentTimeUs(segments), lastStartUs);
        // Half a duration into the last segment still belongs to it, and one and a half durations
        // from the start lie in segment 2.
        EXPECT_EQ(last.getSegmentNum(lastStartUs + segmentUs / 2, -1), segments);
        EXPECT_EQ(last.getSegmentNum(segmentUs * 3 / 2, -1), 2);
    }
}

TEST(HostileManifest, RefusesWhatIsHandedDownToTooManyChildren)
{
    const std::string big(300000, 'x');
    // The long text handed to 10000 children would come to 3 GB, from a manifest of about 610 KB.
    // Later cases pick entries 2 and 6 by position, so a new entry belongs at the end.
    const std::string inherited[] = {
        Timeline(Repeat("<S d='1'/><S d='2'/>", 10000)),
        "<SegmentList>" + Repeat("<SegmentURL/>", 10000) + "</SegmentList>",
        "<SegmentTemplate media='" + big + "'/>",
        "<SegmentBase indexRange='" + big + "'/>",
        "<SegmentBase><Initialization sourceURL='" + big + "'/></SegmentBase>",
        "<BaseURL>" + big + "</BaseURL>",
        "<BaseURL serviceLocation='" + big + "'>http://a/</BaseURL>",
        "<ContentProtection><pssh>" + big + "</pssh></ContentProtection>",
        "<InbandEventStream><Event>" + big + "</Event></InbandEventStream>",
        "<AudioChannelConfiguration value='" + big + "'/>",
    };
    const std::string children = Repeat(kRepresentation, 10000);
    for (const std::string& content : inherited)
        EXPECT_TRUE(RefusedWithinBudget(InSet(content + children))) << content.substr(0, 60);

    EXPECT_TRUE(RefusedWithinBudget(InPeriod("<AdaptationSet codecs='" + big + "'>" + children + "</AdaptationSet>")));
    // A linked set needs the period's template for the document loaded later, so 10000 links
    // multiply it without a single Representation.
    EXPECT_TRUE(
        RefusedWithinBudget(InPeriod(inherited[2] + Repeat("<AdaptationSet href='x' actuate='onLoad'/>", 10000))));
    // Here the copies would come from 10000 templates in one set, each overriding the inherited
    // one, and not from the number of Representations.
    EXPECT_TRUE(RefusedWithinBudget(InPeriod(inherited[2] + "<AdaptationSet>" + Repeat("<SegmentTemplate/>", 10000) +
                                             kRepresentation + "</AdaptationSet>")));
    // An empty BaseURL still resolves against the parent's and takes over its long
    // serviceLocation.
    EXPECT_TRUE(RefusedWithinBudget(
        InSet(inherited[6] + Repeat("<Representation bandwidth='1'><BaseURL/></Representation>", 10000))));
}

TEST(HostileManifest, RefusesMultipliedBaseUrlsWhateverFollows)
{
    // Relative URLs combine with those of the parent: 200 * 200 gives 40000 in the period and
    // 8000000 in the first set. The valid set at the end must not rescue the manifest, although
    // elsewhere the last set decides.
    const std::string urls = Repeat("<BaseURL>a/</BaseURL>", 200);
    EXPECT_TRUE(RefusedWithinBudget("<MPD>" + urls + "<Period actuate='onLoad'>" + urls + "<AdaptationSet>" + urls +
                                    kRepresentation + "</AdaptationSet>" + kSet + "</Period></MPD>"));
}

TEST(HostileManifest, OneBudgetCoversAllElementsOfAnXlinkDocument)
{
    const Parsed mpd(InPeriod("<SegmentTemplate media='" + std::string(300000, 'x') + "'/>" +
                              "<AdaptationSet href='x' actuate='onLoad'/>"));
    std::vector<std::shared_ptr<AdaptationSet>> sets;
    // One set with the long template fits, as the parse above shows for the link. The 10000 sets
    // of this document must share one budget, or each would pass by itself.
    EXPECT_FALSE(mpdparser::mpdparser_parse_xlink(Repeat(kSet, 10000), mpd.m_externalXlinks.at(0), sets, nullptr));
}

TEST(HostileManifest, ADayOfTwoSecondSegmentsInTenRepresentationsParses)
{
    // A day has 86400 seconds, hence 43200 segments of two seconds. The uneven durations need an
    // entry per segment, so ten Representations inherit 432000 entries and must still be accepted.
    constexpr int kSegments = 24 * 60 * 30;
    const std::string uneven = Timeline(Repeat("<S d='96256'/><S d='95744'/>", kSegments / 2));
    const std::string list =
        "<SegmentList duration='2'>" + Repeat("<SegmentURL media='s'/>", kSegments) + "</SegmentList>";
    const std::string cases[] = {
        Repeat("<Representation bandwidth='1'>" + Timeline("<S d='2' r='43199'/>") + "</Representation>", 10),
        uneven + Repeat("<Representation bandwidth='1'><SegmentTemplate media='m'/></Representation>", 10),
        list + Repeat("<Representation bandwidth='1'><SegmentList timescale='1'/></Representation>", 10),
    };
    for (const std::string& content : cases) EXPECT_EQ(Parsed(InSet(content)).Rep(9).getLastSegmentNum(-1), kSegments);
}

}  // namespace
