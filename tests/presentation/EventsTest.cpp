// What the data handler tells the host, in which order and how often.
#include "presentation/EventRecords.h"
#include "presentation/Presentation.h"

namespace presentationtest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using HostEvents = PresentationTest;

// The event types that belong to a Period's streams, used as a filter so that announcements such
// as those of Periods and variants do not get in the way. Events hands over what was posted since
// the call before, so a later IsEmpty speaks only about the steps in between.
const std::vector<int> kStreamsAndEvents{EVENT_EVENTSTREAM_INFO, EVENT_EVENT_INFO, EVENT_INBAND_EVENTSTREAM_REMOVED};

TEST_F(HostEvents, APeriodPostsItsStreamsWithTheirEventsAndThenTheProperties)
{
    // The first event's time is chosen to be huge: 90000000000000000 / 90000 is 10^12 s, or 10^15
    // ms, but multiplying by 1000 before dividing would overflow 64 bits. Its duration of 45000 is
    // 500 ms. The empty event has neither time nor text, and the second stream has a timescale of
    // 0, by which nothing can be divided.
    const std::string streams =
        "<EventStream schemeIdUri='urn:a' value='1' timescale='90000'>"
        "<Event id='7' presentationTime='90000000000000000' duration='45000'>hello</Event><Event/></EventStream>"
        "<EventStream schemeIdUri='urn:b' value='2' timescale='0'><Event presentationTime='5'/></EventStream>"
        "<EventStream schemeIdUri='urn:dvb:iptv:cpm:2014' value='3'><Event>x</Event><Event>ParentalGuidance</Event>"
        "</EventStream>";
    // The property sits inside the text track, not beside the event streams, and is still posted
    // with the Period, after all of its streams.
    const std::string font =
        "<SupplementalProperty schemeIdUri='urn:dvb:dash:fontdownload:2014' value='1' dvb:url='http://f/f.woff' "
        "dvb:fontFamily='Sans' dvb:mimeType='application/font-woff'/>";
    Open(Static("mediaPresentationDuration='PT4S'", InPeriod("", streams + Track(kText, "t", font + Numbered()))));
    Play();
    // Each stream is announced directly before its own events. A missing time counts as 0, whereas
    // a timescale of 0 makes start and end -1. The font property has no stream line of its own,
    // only an event whose text joins the dvb attributes with line breaks.
    EXPECT_THAT(
        Events(kStreamsAndEvents),
        ElementsAre("stream urn:a 1 7700", "event urn:a 1 7700 #7 1000000000000000..1000000000000500 [hello]",
                    "event urn:a 1 7700 #0 0..0 [null]", "stream urn:b 2 7700", "event urn:b 2 7700 #0 -1..-1 [null]",
                    "stream urn:dvb:iptv:cpm:2014 3 7701", "event urn:dvb:iptv:cpm:2014 3 7701 #0 0..0 [x]",
                    "event urn:dvb:iptv:cpm:2014 3 7701 #0 0..0 [ParentalGuidance]",
                    "event urn:dvb:dash:fontdownload:2014 1 7702 #0 -1..-1 [dvb:url=http://f/f.woff\n"
                    "dvb:fontFamily=Sans\ndvb:mimeType=application/font-woff]"));
    // The names are asked for without their dvb: prefix. A name that the property does not have
    // gives the word "empty", not an empty string.
    EXPECT_EQ(m_handler.checkAndGetFrontInfo("url"), "http://f/f.woff");
    EXPECT_EQ(m_handler.checkAndGetFrontInfo("mimeType"), "application/font-woff");
    EXPECT_EQ(m_handler.checkAndGetFrontInfo("codecs"), "empty");
}

TEST_F(HostEvents, APeriodPostsOnceWhenItIsEntered)
{
    // Each Period lasts 2 s and so takes two requests per stream, the initialisation and one
    // segment. The event stream's value tells the two Periods apart in the expected text.
    const auto period = [](const std::string& value) {
        return InPeriod("duration='PT2S'", "<EventStream schemeIdUri='urn:a' value='" + value + "'/>" +
                                               Track(kVideo, "v") + Track(kAudio, "a"));
    };
    Open(Static("", period("first") + period("second")));
    // The video runs ahead into the second Period while the audio is still in the first.
    for (StreamType type : {kVideo, kAudio, kVideo, kVideo, kAudio, kVideo, kAudio}) {
        Select(type);
        Complete(type);
    }
    EXPECT_THAT(Events(kStreamsAndEvents), ElementsAre("stream urn:a first 7700", "stream urn:a second 7700"));

    // The target lies in the second Period, which has already been posted, so nothing new is due.
    // Going back to 0 does leave that Period, and the first is posted again as soon as one stream
    // selects a segment there.
    Seek(3000);
    Play();
    EXPECT_THAT(Events(kStreamsAndEvents), IsEmpty());
    Seek(0);
    Select(kAudio);
    EXPECT_THAT(Events(kStreamsAndEvents), ElementsAre("stream urn:a first 7700"));
}

TEST_F(HostEvents, InbandStreamsComeAndGoWithTheirRepresentation)
{
    // Two inband streams of one Representation, of which only the DVB one is posted to the host.
    const std::string inband =
        "<InbandEventStream schemeIdUri='urn:mpeg:dash:event:2012' value='1'/>"
        "<InbandEventStream schemeIdUri='urn:dvb:iptv:cpm:2014' "
        "value='2'><Event>ParentalGuidance</Event></InbandEventStream>";
    Open(Static("mediaPresentationDuration='PT4S'", InPeriod("", Set(kVideo, Numbered() + Rep("v", 1, inband)))));
    EXPECT_TRUE(m_handler.ifDashSpecificEventContained());
    Play();
    // Ends the Representation's streams explicitly. The removal names the same scheme and value as
    // the announcement but carries 9900 where that one had 9901.
    m_handler.removeRepresentationEventInfo(kVideo);
    EXPECT_THAT(Events(kStreamsAndEvents), ElementsAre("stream urn:dvb:iptv:cpm:2014 2 9901",
                                                       "event urn:dvb:iptv:cpm:2014 2 9901 #0 0..0 [ParentalGuidance]",
                                                       "removed urn:dvb:iptv:cpm:2014 2 9900"));
}

TEST_F(HostEvents, AdSignalsGoToTheLogOnceTheyAreSwitchedOn)
{
    const std::string mpd = Static(
        "",
        InPeriod(
            "start='PT10S' duration='PT2S'",
            "<EventStream schemeIdUri='urn:scte:scte35:2013:xml' value='x' timescale='90000'>"
            "<Event presentationTime='180000' duration='2700000'><SpliceInfoSection>"
            "<SpliceInsert spliceEventId='5' outOfNetworkIndicator='true'/></SpliceInfoSection></Event></EventStream>" +
                Track(kVideo, "v")));
    // While the signals are switched off, the stream is still announced, but its event is not
    // posted.
    Open(mpd);
    Play();
    EXPECT_THAT(Events(kStreamsAndEvents), ElementsAre("stream urn:scte:scte35:2013:xml x 7700"));

    // Once switched on, the same manifest posts neither stream nor event, and the signal appears
    // in the log instead. The capture has to exist before the manifest is opened to see that line.
    m_settings.UpdateSettingJson(R"({"streaming":{"advertisement":{"scte35":true}}})");
    const testsupport::LogCapture log;
    Open(mpd);
    Play();
    EXPECT_THAT(Events(kStreamsAndEvents), IsEmpty());
    // The start is the Period's 10 s plus 180000 / 90000 = 2 s, hence 12000 ms; the duration is
    // 2700000 / 90000 = 30 s.
    EXPECT_TRUE(log.Contains("[1]ADEvent: event_id 5 cancel_indicator 0 type 1 startTimeMs 12000 durationMs 30000 "));
}

TEST(AdSignal, ItsOwnTimesWinAndACancellationHasNone)
{
    // Every case uses an event with time 20 and duration 30 in a Period that starts at 500 ms, so
    // only the signal and the timescale vary.
    const auto reduce = [](const _ADInfo& signal, uint32_t timescale) {
        const dashengine::ADInfoEvent event = dashengine::ReduceAdSignal(signal, {20, 30, timescale}, 500);
        return std::tuple(event.type, event.startTimeMs, event.durationMs);
    };
    // The signal's own time 77 is used as it is, and the duration, which it does not flag, falls
    // back to the event: 30 / 10 s = 3000 ms.
    EXPECT_EQ(reduce({2, 1, 0, _ADInfo::kFlagTime, 77, 88}, 10), std::tuple(2u, 77, 3000));
    // The type 9 is reduced to 0. The flagged duration 88 needs no timescale, but the start would
    // have to come from the event, and with a timescale of 0 it stays -1.
    EXPECT_EQ(reduce({9, 1, 0, _ADInfo::kFlagDuration, 77, 88}, 0), std::tuple(0u, -1, 88));
    // The cancel indicator outranks everything else: the flagged time and the event's usable
    // duration are both ignored.
    EXPECT_EQ(reduce({1, 1, 1, _ADInfo::kFlagTime, 77, 88}, 10), std::tuple(0u, -1, -1));
}

TEST_F(HostEvents, ARefreshAnnouncesThePeriodsInOrder)
{
    // The quote in the first id has to be escaped when the id ends up in JSON. The second Period
    // has no id, which is announced as null.
    const auto mpd = [](const std::string& mrsUrl, const std::string& id) {
        return Live("", "<mrsUrl>" + mrsUrl + "</mrsUrl>" + InPeriod("id='p\"0' start='PT0S'", Track(kVideo, id)) +
                            InPeriod("start='PT30S'", Track(kVideo, "w")));
    };
    Open(mpd("http://mrs/1", "v"), 0);
    // The first Period has no duration of its own and gets 30000 from the start of the next; the
    // last is open and reports -1. The mrsUrl posts nothing at the first open, only when a refresh
    // changes it.
    EXPECT_THAT(Events(), ElementsAre("period p\"0 0+30000 of 2", "period null 30000+-1 of 2", "variant 1000 of 1"));

    // A refresh that cannot be parsed must post nothing, as the next list starts with the events
    // of the good one.
    EXPECT_FALSE(Refresh("not a manifest"));
    ASSERT_TRUE(Refresh(mpd("http://mrs/2", "another")));
    // In the JSON the end is start plus duration even for the open Period, so its -1 gives 30000 -
    // 1 = 29999. The missing id becomes an empty name here, unlike the null above.
    EXPECT_THAT(
        Events(),
        ElementsAre("mrs http://mrs/2", "period p\"0 0+30000 of 2", "period null 30000+-1 of 2",
                    R"(event urn:dvb:css {"event":{"new_periods":[{"end_ms":30000,"period_name":"p\"0","start_ms":0},)"
                    R"({"end_ms":29999,"period_name":"","start_ms":30000}],"type":"urn:dvb:css:cii"}})"
                    "\n 7700 #0 -1..-1 [null]",
                    "check streams", "variant 1000 of 1"));
}

TEST_F(HostEvents, LowLatencyIsConfiguredFromTheServiceDescription)
{
    const std::string service =
        "<ServiceDescription><Latency referenceId='7' target='3500' max='6000'/><PlaybackRate "
        "max='1.04'/></ServiceDescription>";
    const std::string scope = "<SupplementalProperty schemeIdUri='urn:dvb:dash:lowlatency:scope:2019' value='true'/>";
    const std::string reference = "<ProducerReferenceTime id='7' wallClockTime='1970-01-01T00:16:40Z'/>";
    // Opens a manifest that always has the service description and varies only the scope property
    // and what the Representation holds. Set-up has to succeed exactly when the property is there.
    const auto configure = [&](const std::string& property, const std::string& inRepresentation) {
        Open(Live("", service + InPeriod("start='PT0S'",
                                         Set(kVideo, property + Numbered() + Rep("v", 1, inRepresentation)))));
        EXPECT_EQ(m_handler.CheckAndSetUpLowLatency(), !property.empty());
        return Events({EVENT_LOW_LATENCY});
    };
    // The description and the reference time alone do not turn low latency on.
    EXPECT_THAT(configure("", reference), IsEmpty());
    // Target and maximum latency and the maximum playback rate arrive joined by "&", with the rate
    // printed to six decimals.
    EXPECT_THAT(configure(scope, reference), ElementsAre("1&3500&6000&1.040000"));
    m_settings.UpdateSettingJson(R"({"streaming":{"lowLatencyEnabled":true}})");
    // With the setting on but no scope property, set-up still returns false, yet an event is
    // posted whose latencies are 0 and whose rate is a neutral 1.
    EXPECT_THAT(configure("", ""), ElementsAre("0&0&0&1.000000"));

    // Only video has been given a time, so audio must read -1. The structure is allocated for the
    // caller, who frees it.
    m_handler.SetProducerReferenceTime(kVideo, 42, 0);
    _PrftInfos* times = nullptr;
    ASSERT_TRUE(m_handler.GetPrftInfo(&times));
    EXPECT_EQ(std::tie(times->videoWallClockTime, times->audioWallClockTime), std::tuple(42, -1));
    std::free(times);
}

TEST_F(HostEvents, UndecodableVideoIsReportedOnce)
{
    m_codecs.SetFilterEnabled(true);
    // The same undecodable video is in both Periods, and the error must still come once. The audio
    // remains, so playback runs to a regular end.
    const std::string period = InPeriod(
        "duration='PT2S'", Set(kVideo, Numbered() + Rep("v", 1, "", "codecs='avc1.640028'")) + Track(kAudio, "a"));
    Open(Static("", period + period));
    EXPECT_THAT(Events({EVENT_ERROR}), ElementsAre("all video representation is filtered out by not support codec"));
    Play();
    EXPECT_TRUE(HasEnded());
}

}  // namespace
}  // namespace presentationtest
