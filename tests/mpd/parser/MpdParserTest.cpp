// What each element of a manifest or of an xlink document becomes, and which documents are refused.
#include <thread>

#include "Manifests.h"
#include "support/Platform.h"

using mpdparser::mpdparser_parse_xlink;
using testing::ElementsAre;
using testing::FieldsAre;

namespace {

// Feeds complete manifests and xlink documents to the parser and compares the resulting fields, or
// checks whether the text is accepted. Parsed throws on a refusal, so tests that expect one call
// Parses or the parse functions directly. The xlink tests work in two stages: a manifest is parsed
// first, and its stored links then supply the context for documents parsed later. The last test
// runs several parses at the same time.
TEST(MpdParser, ReadsTheRootAndItsPeriods)
{
    const Parsed mpd(R"(<?xml version="1.0" encoding="UTF-8"?>
        <MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="dynamic" profiles="a,b" minBufferTime="PT1.5S"
             availabilityStartTime="2020-01-01T00:00:00Z" availabilityEndTime="2020-01-01T00:00:02Z"
             publishTime="2020-01-01T00:00:01Z" mediaPresentationDuration="PT1M" minimumUpdatePeriod="PT2S"
             timeShiftBufferDepth="PT3S" suggestedPresentationDelay="PT4S">
          <Period id="one" duration="PT5S">)" +
                     kSet + R"(</Period> <!-- a break -->
          <Period id="two" start="PT7S">)" +
                     kSet + R"(</Period>
          <mrsUrl>old</mrsUrl><mrsUrl> new </mrsUrl>
          <Metrics metrics="DVBErrors"><Range/><Reporting schemeIdUri="s" value="1" probability="500" reportingUrl="u"/></Metrics>
        </MPD>)");
    EXPECT_TRUE(mpd.m_type);
    EXPECT_EQ(mpd.m_profiles, "a,b");
    // Dates become milliseconds since 1970, and the durations below become milliseconds too. The
    // extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_THAT((std::vector{mpd.m_availabilityStartTime, mpd.m_publishTime, mpd.m_availabilityEndTime}),
                ElementsAre(1577836800000, 1577836801000, 1577836802000));
    EXPECT_THAT((std::vector{mpd.m_minBufferTime, mpd.m_mediaPresentationDuration, mpd.m_minimumUpdatePeriod,
                             mpd.m_timeShiftBufferDepth, mpd.m_suggestedPresentationDelay}),
                ElementsAre(1500, 60000, 2000, 3000, 4000));
    // Of several mrsUrl elements the last one counts, and its white space is kept.
    EXPECT_EQ(mpd.m_mrsUrl, " new ");
    EXPECT_THAT(mpd.m_metrics, ElementsAre(FieldsAre("DVBErrors", ElementsAre(FieldsAre("s", "1", "", 500, "u")))));

    ASSERT_EQ(mpd.m_periods.size(), 2u);
    const auto timing = [](const Period& period) { return std::tuple(period.m_id, period.m_start, period.m_duration); };
    // A missing start or duration stays -1. The parse does not work out that the first period
    // starts at 0, nor when the second one ends.
    EXPECT_THAT(timing(*mpd.m_periods[0]), FieldsAre("one", -1, 5000));
    EXPECT_THAT(timing(*mpd.m_periods[1]), FieldsAre("two", 7000, -1));

    // Live counts as dynamic too, but the comparison is sensitive to case, so Dynamic does not.
    EXPECT_TRUE(Parsed("<MPD type='Live'/>").m_type);
    EXPECT_FALSE(Parsed("<MPD type='Dynamic'/>").m_type);
}

TEST(MpdParser, AcceptsOrRefuses)
{
    // An absolute and a relative URL on the same level. This is refused at the root, in a period,
    // in a set and in a Representation, but not in a period that is to be replaced by its link.
    const std::string mixedUrls = "<BaseURL>http://a/</BaseURL><BaseURL>b/</BaseURL>";
    // The root is recognised by its local name in capitals, so a prefix is fine and mpd is not,
    // and an undeclared prefix is tolerated. A root may lack periods, but a period needs a set or
    // a link with onLoad. Three of the profiles are refused when they stand alone, and the DVB one
    // passes once another is listed beside it.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"<html><body>Not found</body></html>", false},
        {"<mpd/>", false},
        {"<MPD>", false},
        {"<MPD/><MPD/>", false},
        {"<d:MPD xmlns:d='urn:mpeg:dash:schema:mpd:2011'/>", true},
        {"<MPD undeclared:prefix='1'/>", true},
        {"<MPD profiles='urn:dvb:dash:profile:dvb-dash:2015'/>", false},
        {"<MPD profiles='urn:hbbtv:dash:profile:isoff-live:2013'/>", false},
        {"<MPD profiles='http://dashif.org/guidelines/dash264'/>", false},
        {"<MPD profiles='urn:dvb:dash:profile:dvb-dash:2015,other'/>", true},
        {"<MPD>" + mixedUrls + "</MPD>", false},
        {InPeriod(mixedUrls + kSet), false},
        {InSet(mixedUrls + kRepresentation), false},
        {InSet("<Representation bandwidth='1'>" + mixedUrls + "</Representation>"), false},
        {InPeriod("<EventStream/>"), false},
        {"<MPD><Period href='p.xml' actuate='onRequest'/></MPD>", false},
        {"<MPD><Period href='p.xml' actuate='onLoad'>" + mixedUrls + "</Period></MPD>", true},
        {InPeriod("<AdaptationSet href='a.xml' actuate='onLoad'/>"), true},
        // Only the last set and its last Representation decide.
        {InPeriod("<AdaptationSet/>" + kSet), true},
        {InPeriod(kSet + "<AdaptationSet/>"), false},
        {InSet("<Representation/>" + kRepresentation), true},
        {InSet(kRepresentation + "<Representation/>"), false},
    };
    for (const auto& [text, accepted] : cases) EXPECT_EQ(Parses(text), accepted) << text;
}

TEST(MpdParser, ReadsSetsWithTheirDescriptorsAndPreselections)
{
    const Parsed mpd(InPeriod(R"(
        <Preselection id="10" tag="2" preselectionComponents="1 2" codecs="ac-4" audioSamplingRate="48000" lang="de">
          <Role schemeIdUri="r" value="main"/><AudioChannelConfiguration schemeIdUri="c" value="6"/>
        </Preselection>
        <AdaptationSet xmlns:dvb="urn:dvb" id="3" lang="en" par="16:9" selectionPriority="4">
          <Role schemeIdUri="r" value="main" id="x"/><Accessibility schemeIdUri="a" value="1"/>
          <EssentialProperty schemeIdUri="urn:dvb:dash:fontdownload:2014" value="1" dvb:url="u" dvb:fontFamily="f" dvb:mimeType="m"/>
          <SupplementalProperty schemeIdUri="urn:dvb:dash:lowlatency:scope:2019" value="true" url="v"/>
          <Representation bandwidth="1"/>
        </AdaptationSet>)"));
    const AdaptationSet& set = mpd.Set();
    EXPECT_THAT(std::tie(set.m_id, set.m_lang, set.m_par, set.m_selectionPriority), FieldsAre(3, "en", "16:9", 4));
    // A descriptor given once still arrives in a list, and its missing id is an empty string.
    EXPECT_THAT(set.m_roles, ElementsAre(FieldsAre("r", "main", "x", 0, "")));
    EXPECT_THAT(set.m_accessibilities, ElementsAre(FieldsAre("a", "1", "", 0, "")));
    // The combined text has its three lines in a fixed order and with the dvb: prefix, even where
    // the manifest says plain url or leaves a value out. The flag before the kind is true for the
    // low-latency property with the value true, and false for the font download.
    EXPECT_THAT(set.m_properties, ElementsAre(FieldsAre(testing::_, "1", "dvb:url=u\ndvb:fontFamily=f\ndvb:mimeType=m",
                                                        "m", "u", "f", false, MPDPropertyType::Kind::Essential),
                                              FieldsAre(testing::_, "true", "dvb:url=v\ndvb:fontFamily=\ndvb:mimeType=",
                                                        "", "", "", true, MPDPropertyType::Kind::Supplemental)));
    // A preselection is compared with one role and one channel configuration, not with lists as in
    // a set. Its id remains text, while the tag is a number.
    EXPECT_THAT(mpd.FirstPeriod().m_preselections,
                ElementsAre(FieldsAre("10", 2, "1 2", "ac-4", 48000, "de", FieldsAre("r", "main", "", 0, ""),
                                      FieldsAre("c", "6"))));
}

TEST(MpdParser, RecognisesDrmSystemsInAnyCaseButOnlyWhole)
{
    // Two UUIDs stand for PlayReady; the second is the first with the bytes reversed within each
    // of its first three groups, so 9A04F079 becomes 79f0049a. A trailing space makes the scheme
    // unknown, since it is compared as a whole and not trimmed.
    const std::pair<std::string, DrmPriority> cases[] = {
        {"urn:mpeg:dash:mp4protection:2011", DrmPriority::CommonEncryption},
        {"urn:uuid:EDEF8BA9-79D6-4ACE-A3C8-27DCD51D21ED", DrmPriority::Widevine},
        {"urn:uuid:adb41c24-2dbf-4a6d-958b-4457c0d27b95", DrmPriority::Orbix},
        {"urn:uuid:5E629AF5-38DA-4063-8977-97FFBD9902D4", DrmPriority::Marlin},
        {"URN:UUID:9A04F079-9840-4286-AB92-E65BE0885F95", DrmPriority::PlayReady},
        {"urn:uuid:79f0049a-4098-8642-ab92-e65be0885f95", DrmPriority::PlayReady},
        {"urn:uuid:79f0049a-4098-8642-ab92-e65be0885f95 ", DrmPriority::Unknown},
        {"", DrmPriority::Unknown},
    };
    for (const auto& [scheme, priority] : cases) {
        const Parsed mpd(InSet("<ContentProtection schemeIdUri='" + scheme + "'/>" + kRepresentation));
        // An unknown or empty scheme still leaves an entry in the list, so at(0) finds one in
        // these cases as well.
        EXPECT_EQ(mpd.Set().m_contentProtections.at(0).m_drmPriority, priority) << scheme;
    }
}

TEST(MpdParser, StripsWhiteSpaceOnlyFromBase64Protection)
{
    const Parsed mpd(InSet(R"(
        <ContentProtection xmlns:cenc="urn:cenc" schemeIdUri="s" value="v">
          <cenc:pssh>old</cenc:pssh><cenc:pssh>
             AAAA
             BBBB
          </cenc:pssh>
          <pro> CC CC </pro><prheader> h </prheader><Content> c</Content><License>l </License>
          <SchemeInformation><Id>1</Id><Id>2</Id></SchemeInformation>
        </ContentProtection>)" +
                           kRepresentation));
    // The second pssh replaces the first and loses its line breaks and indentation, and pro loses
    // its blanks too. The header, content and license keep theirs. The texts of the two Id
    // elements are joined to 12. Reading through the Representation shows that the set's
    // protection arrives there unchanged.
    EXPECT_THAT(mpd.Rep().m_contentProtections,
                ElementsAre(FieldsAre("s", "v", "12", "l ", " c", " h ", "CCCC", "AAAABBBB", DrmPriority::Unknown)));
}

TEST(MpdParser, ReadsPlainEventsAndAdSignals)
{
    const Parsed mpd(InPeriod(R"(
        <EventStream schemeIdUri="urn:x" value="v"><Event presentationTime="8589934592" duration="2" id="3"> a &amp; b </Event><Event/></EventStream>
        <EventStream schemeIdUri="urn:scte:scte35:2013:xml" timescale="90000">
          <Event id="1"><scte35:Signal><scte35:SpliceInfoSection><scte35:SpliceInsert spliceEventId="7"/></scte35:SpliceInfoSection></scte35:Signal></Event>
          <Event id="2"><SpliceInfoSection><SpliceInsert spliceEventId="8"/></SpliceInfoSection></Event>
        </EventStream>
        <EventStream schemeIdUri="urn:scte:scte35:2014:xml+bin">
          <Event presentationTime="4" duration="5" id="6"><Signal><Binary>
            /DAlAAAAAAAAAP/wFAUAAAAFf+/+AA27oP4AKTLgAAECAwAA3q2+7w==
          </Binary></Signal></Event>
          <Event><Binary>/DAWAAAAAAAAAP/wBQUAAAAJ/wAA3q2+7w==</Binary></Event>
          <Event id="9"><Binary>rubbish</Binary></Event>
        </EventStream>)" + kSet));
    const auto& streams = mpd.FirstPeriod().m_eventStreams;
    // Stops the test if a stream is missing, because the checks below index up to streams[2].
    ASSERT_EQ(streams.size(), 3u);
    // The time 8589934592 is 2 to the power of 33, so it does not fit into 32 bits. An event
    // without attributes is kept with zeros, the entity in the text is resolved, and blanks around
    // the text remain. A stream of another scheme fills the plain events and leaves the ad events
    // empty.
    EXPECT_THAT(streams[0],
                FieldsAre(0, "urn:x", "v", 1,
                          ElementsAre(FieldsAre(8589934592, 2, 3, " a & b "), FieldsAre(0, 0, 0, "")), ElementsAre()));
    EXPECT_EQ(streams[1].m_timescale, 90000u);
    // The splice insert is found with or without the scte35 prefix and with or without the Signal
    // around it. The prefix is not declared in this manifest, which does not stop the parse.
    EXPECT_THAT(streams[1].m_adEvents, ElementsAre(FieldsAre(0, 0, 1, FieldsAre(2, 7, 0, 0, 0, 0)),
                                                   FieldsAre(0, 0, 2, FieldsAre(2, 8, 0, 0, 0, 0))));
    // The Binary element may stand inside a Signal or directly in the event, and white space
    // around its text does no harm. Text that cannot be decoded still gives an event: the one with
    // id 9 keeps its id, and its ad fields are zero.
    EXPECT_THAT(streams[2].m_adEvents, ElementsAre(FieldsAre(4, 5, 6, FieldsAre(1, 5, 0, 3, 10000, 30000)),
                                                   FieldsAre(0, 0, 0, FieldsAre(0, 9, 1, 0, 0, 0)),
                                                   FieldsAre(0, 0, 9, FieldsAre(0, 0, 0, 0, 0, 0))));
}

TEST(MpdParser, ReadsClockSourcesAndLatencies)
{
    const Parsed mpd(R"(<MPD>
        <UTCTiming schemeIdUri="urn:mpeg:dash:utc:http-head:2012" value="a"/>
        <UTCTiming schemeIdUri=" urn:mpeg:dash:utc:http-xsdate:2014 " value="b"/>
        <UTCTiming schemeIdUri="urn:mpeg:dash:utc:http-iso:2014" value="c"/>
        <UTCTiming schemeIdUri="urn:mpeg:dash:utc:direct:2014" value="d"/>
        <UTCTiming schemeIdUri="urn:mpeg:dash:utc:ntp:2014" value="e"/>
        <ServiceDescription id="1"><Scope schemeIdUri="s" value="v"/><Latency referenceId="7" target="3000" max="6000"/></ServiceDescription>
        <ServiceDescription><Latency min="5"/><PlaybackRate max="1.5"/></ServiceDescription></MPD>)");
    using Type = EUTCTimingType;
    // Blanks around the second scheme are ignored. A clock of an unsupported scheme stays in the
    // list as NotSupported, so positions match the order in the manifest.
    EXPECT_THAT(mpd.m_utcTimings, ElementsAre(FieldsAre(Type::HttpHead, "a"), FieldsAre(Type::HttpXsDate, "b"),
                                              FieldsAre(Type::HttpIso, "c"), FieldsAre(Type::Direct, "d"),
                                              FieldsAre(Type::NotSupported, "e")));
    // Two ServiceDescription elements end up in one object. Their latencies are collected in
    // order, with -1 for a missing value, while the id is 0 because the second element has none. A
    // playback rate without a minimum gets 1.0.
    EXPECT_THAT(mpd.m_serviceDescription, FieldsAre(0, ElementsAre(FieldsAre("s", "v")),
                                                    ElementsAre(FieldsAre(7, 3000, 6000, -1), FieldsAre(-1, -1, -1, 5)),
                                                    ElementsAre(FieldsAre(1.5, 1.0))));
}

TEST(MpdParser, ReadsProducerReferenceTimesAsDatesOrNtpTimestamps)
{
    const Parsed mpd(InSet(R"(
        <ProducerReferenceTime id="2" inband="true" type="encoder" applicationScheme="s" presentationTime="9" wallClockTime="2020-01-01T00:00:00Z">
          <UTCTiming value="first"/><UTCTiming value="second"/>
        </ProducerReferenceTime>
        <ProducerReferenceTime wallClockTime="9487534655377768448"/>
        <ProducerReferenceTime/>)" +
                           kRepresentation));
    const auto& times = mpd.Set().m_producerReferenceTimes;
    // Two UTCTiming elements are given and one is kept, the first; compare mrsUrl, where the last
    // one wins.
    EXPECT_THAT(times.at(0),
                FieldsAre(ElementsAre(FieldsAre(testing::_, "first")), 2, true, "encoder", "s", 1577836800000, 9));
    // An NTP timestamp has the seconds since 1900 in its upper 32 bits and the fraction in the
    // lower ones. This value is 2208988800 seconds, which is the start of 1970, plus half of 2 to
    // the power of 32, so 500 milliseconds remain.
    EXPECT_EQ(times.at(1).m_wallClockTime, 500);
    EXPECT_EQ(times.at(2).m_wallClockTime, -1);
}

TEST(MpdParser, LogsARefusalOnlyWhereTheBaseUrlsRefuseTheElement)
{
    const std::string mixedUrls = "<BaseURL>http://a/</BaseURL><BaseURL>b/</BaseURL>";
    // A link with onLoad excuses the mixed URLs of its element, so nothing is logged. An href
    // without actuate does not excuse them. The Representation's refusal is reported once, in the
    // same words, although they speak of the MPD level.
    const std::pair<std::string, size_t> cases[] = {
        {"<MPD><Period href='p.xml' actuate='onLoad'>" + mixedUrls + "</Period></MPD>", 0},
        {InPeriod("<AdaptationSet href='a.xml' actuate='onLoad'>" + mixedUrls + "</AdaptationSet>"), 0},
        {"<MPD><Period href='p.xml'>" + mixedUrls + "</Period></MPD>", 1},
        {InSet("<Representation bandwidth='1'>" + mixedUrls + "</Representation>"), 1},
    };
    for (const auto& [text, refusals] : cases) {
        // A capture of its own for each case lets the count start at zero, and it has to exist
        // before the parse.
        const testsupport::LogCapture log;
        Parses(text);
        EXPECT_EQ(log.Count("resolve baseurl error at MPD level"), refusals) << text;
    }

    // The count is logged also when the element names no clock.
    const testsupport::LogCapture log;
    Parsed(InSet("<ProducerReferenceTime/>" + kRepresentation));
    EXPECT_TRUE(log.Contains("producerReferenceTime.m_utctimings.size()[0]"));
}

// Three periods, of which the first two are links. The third has a linked set that stands after a
// BaseURL and a template, and the set carries a BaseURL of its own, so that the tests can tell
// which of them a loaded document inherits.
const char kLinkingManifest[] = R"(
    <MPD xmlns:xlink="http://www.w3.org/1999/xlink">
      <Period xlink:href="period.xml" xlink:actuate="onLoad"/>
      <Period xlink:href="urn:mpeg:dash:resolve-to-zero:2013" xlink:actuate="onLoad"/>
      <Period><BaseURL>late/</BaseURL><SegmentTemplate media="$Number$.m4s" duration="2"/>
        <AdaptationSet xlink:href="set.xml" xlink:actuate="onLoad"><BaseURL>own/</BaseURL></AdaptationSet>
      </Period>
    </MPD>)";

TEST(MpdXlink, ADocumentInheritsWhatWasInForceAtItsLink)
{
    Parsed mpd(kLinkingManifest);
    // Two links remain, the first period's and the set's, because resolve-to-zero names nothing to
    // load. The tests below use them by index: 0 for a period and 1 for a set.
    ASSERT_EQ(mpd.m_externalXlinks.size(), 2u);
    EXPECT_EQ(mpd.m_externalXlinks[0].getURL(), "period.xml");
    // The first link has to be given up before the load, so that the sets go to the second one.
    mpd.forceEraseTheFailLink();
    mpd.loadXlink(kSet + "\n" + kSet);

    const auto& sets = mpd.m_periods.at(2)->m_adaptationSets;
    // Both sets of the document take the place of the one link, so a link may yield more than one
    // element.
    ASSERT_EQ(sets.size(), 2u);
    SegmentInfo segment;
    ASSERT_TRUE(sets[1]->m_representations.at(0)->getMediaSegment(3, segment));
    // The template and late/ come from the period around the link. The own/ inside the linked set
    // is gone, since the document replaces that element together with its content.
    EXPECT_EQ(segment.m_url, "http://origin.test/show/late/3.m4s");
}

TEST(MpdXlink, ReadsOneTopLevelElementAfterAnother)
{
    const std::string period = "<Period>" + kSet + "</Period>";
    const std::string declared = "<?xml version='1.0' encoding='UTF-8'?>\n" + period + "\n";
    // The byte E9 repeated like this is not valid UTF-8, so the declared encoding has to be
    // respected. The period that follows has no declaration of its own.
    const std::string latin1 =
        "<?xml version='1.0' encoding='ISO-8859-1'?><Period id='\xE9\xE9\xE9'>" + kSet + "</Period>";
    // With 50000 blanks inside, the next element starts far into the text and must still be found.
    const std::string longPeriod = "<Period>" + std::string(50000, ' ') + kSet + "</Period>";
    // The texts have several roots and even repeated XML declarations, which one XML document
    // could not have. An empty text is accepted with no elements. After an error the result is
    // false, but a period read before it stays in the vector: a set or an unfinished period after
    // a good one gives a count of 1.
    const std::tuple<std::string, bool, size_t> cases[] = {
        {"", true, 0},
        {period + period + " <!-- c -->\n" + period + "\n", true, 3},
        {declared + declared, true, 2},
        {latin1 + period, true, 2},
        {longPeriod + longPeriod + period, true, 3},
        {period + kSet, false, 1},
        {period + "<Period>" + kSet, false, 1},
        {"<Period id='a&b'>" + kSet + "</Period>" + period, false, 0},
        {"<Period/>" + period, false, 1},
    };
    const Parsed mpd(kLinkingManifest);
    for (const auto& [document, accepted, count] : cases) {
        // The parse adds to the vector it is given, so a new one is needed per document for the
        // count to be right.
        std::vector<std::shared_ptr<Period>> periods;
        EXPECT_EQ(mpdparser_parse_xlink(document, mpd.m_externalXlinks[0], periods, nullptr), accepted) << document;
        EXPECT_EQ(periods.size(), count) << document;
    }
}

TEST(MpdXlink, RefusesALinkOfTheOtherLevel)
{
    const Parsed mpd(kLinkingManifest);
    std::vector<std::shared_ptr<Period>> periods;
    std::vector<std::shared_ptr<AdaptationSet>> sets;
    // The content suits the vector in both calls and just the link is of the wrong level, so the
    // refusal comes from the link.
    EXPECT_FALSE(mpdparser_parse_xlink("<Period>" + kSet + "</Period>", mpd.m_externalXlinks[1], periods, nullptr));
    EXPECT_FALSE(mpdparser_parse_xlink(kSet, mpd.m_externalXlinks[0], sets, nullptr));
}

TEST(MpdParser, OneThreadsErrorsDoNotReachAnother)
{
    std::vector<std::thread> engines;
    // Two threads parse good text and two parse broken text, 200 times each. If the parser kept
    // its errors in a state common to the threads, a good manifest would now and then be refused,
    // or a broken one accepted.
    for (const bool wellFormed : {true, false, true, false}) {
        // The flag is captured by value, because the loop variable is gone while the threads still
        // run.
        engines.emplace_back([wellFormed] {
            for (int i = 0; i < 200; ++i)
                EXPECT_EQ(Parses(wellFormed ? kLinkingManifest : "<MPD><a></MPD>"), wellFormed);
        });
    }
    // A std::thread that is destroyed without being joined ends the program, so the threads are
    // joined before the vector goes out of scope.
    for (std::thread& engine : engines) engine.join();
}

}  // namespace
