// What reaches the event callback: the records, their order and the thread. The host frees what it owns, so the
// address sanitizer judges the ownership.
#include "e2e/live/Live.h"
#include "support/Mp4Builder.h"

namespace e2e {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Field;
using testing::FieldsAre;
using testsupport::Emsg;

std::vector<int> CodesOf(const Host& host)
{
    std::vector<int> codes;
    for (const HostEvent& event : host.Events()) codes.push_back(event.code);
    return codes;
}

// Events 5, 6 and 11 as lines of text.
std::vector<std::string> Announcements(const Host& host)
{
    std::vector<std::string> lines;
    for (const HostEvent& event : host.Events()) {
        std::ostringstream line;
        line << std::hex << event.source << std::dec << " " << event.schemeIdUri << "/" << event.schemeValue;
        if (event.code == DASH_EVENT_EVENTSTREAM_INFO) {
            lines.push_back("+ " + line.str());
        } else if (event.code == DASH_EVENT_INBAND_EVENTSTREAM_REMOVED) {
            lines.push_back("- " + line.str());
        } else if (event.code == DASH_EVENT_EVENT_INFO) {
            line << " #" << event.eventId << " " << event.startMs << ".." << event.endMs << " " << event.bytes;
            lines.push_back(line.str());
        } else {
            continue;
        }
        EXPECT_TRUE(event.param == 0 && event.value == 0) << lines.back();
    }
    return lines;
}

TEST_F(Live, APeriodsEventsArePostedOnceWhenItIsEnteredAlsoWithoutAnId)
{
    constexpr int64_t kBoundaryMs = kEdgeMs + 1000;
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.periods = {{SetsOf({kLiveVideo, kLiveAudio}), "", 0, kBoundaryMs},
                       {SetsOf({kLiveVideo, kLiveAudio}), "", kBoundaryMs}};
    channel.periods[0].children = R"(
        <EventStream schemeIdUri="urn:quiz" value="1" timescale="90000">
          <Event id="1" presentationTime="180000" duration="45000">question</Event>
          <Event id="2" presentationTime="900000000000000000" duration="90000"/>
        </EventStream>
        <EventStream schemeIdUri="urn:timeless" timescale="0"><Event id="3" presentationTime="5">?</Event></EventStream>)";
    channel.periods[1].children = R"(
        <EventStream schemeIdUri="urn:dvb:iptv:cpm:2014" value="1"><Event id="4">ParentalGuidance</Event></EventStream>)";
    channel.periods[0].sets[0].children = Element("SupplementalProperty", Scheme("urn:extra", "x"));
    ASSERT_EQ(host->Open(live.Publish(channel), kEdgeMs - 2000), DASH_OK);
    ASSERT_TRUE(PlaysTo(kBoundaryMs + 1000));
    ASSERT_TRUE(PlaysOut());

    const std::string property = "7702 urn:extra/x #0 -1..-1 dvb:url=\ndvb:fontFamily=\ndvb:mimeType=";
    EXPECT_THAT(Announcements(*host), ElementsAreArray<std::string>({
                                          "+ 7700 urn:quiz/1",
                                          "7700 urn:quiz/1 #1 2000..2500 question",
                                          "7700 urn:quiz/1 #2 10000000000000000..10000000000001000 ",
                                          "+ 7700 urn:timeless/",
                                          "7700 urn:timeless/ #3 -1..-1 ?",
                                          property,
                                          "+ 7701 urn:dvb:iptv:cpm:2014/1",
                                          "7701 urn:dvb:iptv:cpm:2014/1 #4 0..0 ParentalGuidance",
                                          property,
                                      }));
    EXPECT_THAT(host->Events(DASH_EVENT_TEMI_PERIODS), Each(Field(&HostEvent::periodId, "")));
}

TEST_F(Live, InbandMessagesComeFromOneSetAndTheirStreamGoesWithItsRepresentation)
{
    constexpr int64_t kStartMs = kEdgeMs - 3000;
    const auto in = [](int64_t segmentMs, std::string boxes) {
        return [=](int64_t startMs) { return startMs == segmentMs ? boxes : ""; };
    };
    LivePresentation channel = Channel();
    std::vector<LiveTrack>& ladder = channel.periods[0].sets[0].tracks;
    ladder[0].children = Element("InbandEventStream", Scheme("urn:quiz", "high"));
    ladder[0].boxes = in(kStartMs, Emsg({"urn:quiz", "high", "first", 1000, 2500, 1000, 1}) +
                                       Emsg({"urn:quiz", "high", "far", 10, 4'000'000'000, 4'000'000'000, 2}) +
                                       Emsg({"urn:quiz", "high", "timeless", 0, 5, 5, 3}) +
                                       Emsg({"urn:quiz", "high", "version 1", 1000, kStartMs + 200, 100, 4, 1}) +
                                       Emsg({"urn:scte:scte35:2014:bin", "", "for the log at most"}));
    ladder.push_back({{kVideo, "low", 40'000}, Element("InbandEventStream", Scheme("urn:quiz", "low"))});
    channel.periods[0].sets[1].tracks[0].boxes =
        in(kStartMs + 2000, Emsg({"urn:quiz", "high", "copy"}) + Emsg({"urn:lyrics", "", "la", 1000, 0, 500, 5}));
    // Pinned before the rule has had any say.
    OnRequest("/v/init.mp4", [id = host->Id()](const Request&, Response&) { DashSetBitrates(id, 80'000); });
    ASSERT_EQ(host->Open(live.Publish(channel) + "|STARTBITRATE=HIGHEST", kStartMs), DASH_OK);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_EVENT_INFO, 5));
    _VariantData limit{50'000, 1920, 1080};
    DashSetVariantInfo(host->Id(), &limit);
    DashSetAdaptiveBitrates(host->Id());
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_NEW_BITRATE));

    EXPECT_THAT(Announcements(*host), ElementsAreArray({
                                          "+ 9900 urn:quiz/high",
                                          "9900 urn:quiz/high #1 2500..3500 first",
                                          "9900 urn:quiz/high #2 400000000000..800000000000 far",
                                          "9900 urn:quiz/high #3 -1..-1 timeless",
                                          "9900 urn:quiz/high #4 200..300 version 1",
                                          "9900 urn:lyrics/ #5 0..500 la",
                                          "- 9900 urn:quiz/high",
                                          "+ 9900 urn:quiz/low",
                                      }));
}

TEST_F(Live, OneRefreshRaisesItsEventsInOrder)
{
    DashSetVideoSupportedCodec(host->Id(), "video/x-h264", 640, 480);
    DashSetAudioSupportedCodec(host->Id(), "audio/mpeg");
    DashEnableCodecFilter(host->Id());
    LivePresentation channel = Channel();
    channel.timing = Timing::HttpIso;
    ASSERT_EQ(Open(channel), DASH_OK);
    live.Change([](LivePresentation& changed) {
        changed.children = "<mrsUrl>http://carol:S3cret@mrs.invalid/</mrsUrl>";
        changed.periods[0].sets[0] = SetsOf({{kVideo, "new", 90'000}})[0];
        changed.periods[0].endMs = 200'000;
        changed.periods.push_back({SetsOf({kLiveVideo, kLiveAudio}), "too large", 200'000, 215'000});
        changed.periods[1].sets[0].tracks[0].width = 1280;
        changed.staticFromMs = kEdgeMs;
    });
    // Without a pull, so that no change of bitrate comes in between.
    ASSERT_TRUE(WaitUntil([&] { return !host->Events(DASH_EVENT_MPD_TYPE_CHANGED).empty(); }));
    const std::vector<HostEvent> events = host->Events();
    ASSERT_THAT(CodesOf(*host), ElementsAre(DASH_EVENT_TEMI_PERIODS, DASH_EVENT_VARIANT_INFO, DASH_EVENT_MRS_URL,
                                            DASH_EVENT_TEMI_PERIODS, DASH_EVENT_TEMI_PERIODS, DASH_EVENT_CSS_CII,
                                            DASH_EVENT_CHECK_STREAMS, DASH_EVENT_VARIANT_INFO, DASH_EVENT_ERROR,
                                            DASH_EVENT_MPD_TYPE_CHANGED));

    const auto periodOf = [](const HostEvent& e) { return std::tuple(e.param, e.periodId, e.startMs, e.durationMs); };
    EXPECT_THAT(periodOf(events[0]), FieldsAre(1, "first", 0, -1));
    EXPECT_EQ(events[2].bytes, "http://carol:***@mrs.invalid/");
    EXPECT_THAT(periodOf(events[3]), FieldsAre(2, "first", 0, 200'000));
    EXPECT_THAT(periodOf(events[4]), FieldsAre(2, "too large", 200'000, 15'000));
    const HostEvent& cii = events[5];
    EXPECT_THAT(std::tie(cii.schemeIdUri, cii.source, cii.eventId, cii.startMs, cii.endMs, cii.bytes),
                FieldsAre("urn:dvb:css", DASH_SOURCE_MPD, 0, -1, -1, ""));
    EXPECT_EQ(cii.schemeValue, R"({"event":{"new_periods":[{"end_ms":200000,"period_name":"first","start_ms":0},)"
                               R"({"end_ms":215000,"period_name":"too large","start_ms":200000}],)"
                               R"("type":"urn:dvb:css:cii"}})"
                               "\n");
    EXPECT_THAT(events[6], IsBareEvent(0, 0));
    EXPECT_EQ(events[7].variant.bandwidth, 90'000u);
    EXPECT_THAT(std::tie(events[8].param, events[8].bytes),
                FieldsAre(2, "all video representation is filtered out by not support codec"));
}

TEST_F(Live, TheFirstPlayRaisesItsEventsInOrderOnTheHostsThread)
{
    LivePresentation channel = Channel();
    LivePeriod& period = channel.periods[0];
    period.sets.push_back(SetsOf({{kAudio, "german"}})[0]);
    period.sets[1].attributes = R"(id="1")";
    period.sets[2].attributes = R"(id="2")";
    period.children = R"(
        <Preselection id="en" tag="10" preselectionComponents="1" lang="en"><Role value="main"/></Preselection>
        <Preselection id="de" tag="20" preselectionComponents="2" lang="de"><Role value="dub"/></Preselection>)";
    DashSetAppId(host->Id(), "org.zorvik.hbbtv");
    DashSetPreferredLanguage(host->Id(), "ger");
    host->Set("lowLatencyEnabled", "true");
    ASSERT_EQ(Open(channel, "#t=95"), DASH_OK);
    ASSERT_TRUE(PlaysTo(97'000));
    EXPECT_THAT(Played(kAudio), ElementsAre(FieldsAre("german", 95'000, testing::_)));

    ASSERT_EQ(host->Seek(96'000), DASH_OK);
    ASSERT_THAT(CodesOf(*host), ElementsAre(DASH_EVENT_TEMI_PERIODS, DASH_EVENT_PRESELECTION_INFO,
                                            DASH_EVENT_ANCHOR_TIME, DASH_EVENT_VARIANT_INFO, DASH_EVENT_LOW_LATENCY,
                                            DASH_EVENT_VARIANT_INFO, DASH_EVENT_LOW_LATENCY));
    EXPECT_THAT(host->Events(DASH_EVENT_LOW_LATENCY), Each(Field(&HostEvent::bytes, "0&0&0&1.000000")));

    std::vector<std::string> preselections;
    const HostEvent event = host->Events(DASH_EVENT_PRESELECTION_INFO)[0];
    for (const _PreselectionInfos& each : event.preselections) {
        std::ostringstream line;
        line << each.id << " " << each.tag << " " << each.preselectionComponents << " " << each.lang << " "
             << each.role;
        preselections.push_back(line.str() + (each.selected ? " selected" : ""));
    }
    EXPECT_THAT(preselections, ElementsAre("en 10 1 en main", "de 20 2 de dub selected"));
}

}  // namespace
}  // namespace e2e
