// No stream is held back for good, and no choice goes stale, when Periods change or a refresh rearranges them.
#include <chrono>
#include <ctime>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kRefreshedOften[] = R"(minimumUpdatePeriod="PT0.1S")";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.rfind(from), from.size(), to);
}

std::string IsoTime(time_t seconds)
{
    tm fields{};
    char text[32];
    return {text, strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", gmtime_r(&seconds, &fields))};
}

Track OnTimeline(Track track)
{
    track.addressing = Addressing::Timeline;
    return track;
}

// It began so long ago that every segment is due, and without a window it plays from its first.
std::string LiveXml(const Presentation& presentation)
{
    return Replaced(Xml(presentation), R"(type="static")",
                    R"(type="dynamic" availabilityStartTime="2020-01-01T00:00:00Z")");
}

class StreamsInStep : public EndToEnd {
protected:
    int OpenAs(const Presentation& presentation, const std::string& xml, int64_t startMs = 0)
    {
        const std::string url = Publish(origin, presentation);
        origin.Serve(kManifestPath, xml);
        return host.Open(url, startMs);
    }

    bool PullsAllOf(const Track& track)
    {
        return host.PullUntil([&] { return host.SamplesOf(track.type).size() == track.SamplesOf().size(); });
    }
};

TEST_F(StreamsInStep, SubtitlesAtThePeriodsEndGoOnWhenItIsLengthened)
{
    const Track video = Video("v");
    const Track subtitles = Subtitles("t");
    const Presentation early{{Period{{Video("v", 80'000, 2), Subtitles("t", 8'000, 2)}, R"(start="PT0S")"}},
                             kRefreshedOften};
    Stall(video.SegmentPath(1));
    ASSERT_EQ(OpenAs(early, LiveXml(early)), DASH_OK);
    ASSERT_TRUE(PullsAllOf(early.periods[0].sets[1].tracks[0]));

    Publish(origin, OnePeriod({video, subtitles}));
    EXPECT_TRUE(PullsAllOf(subtitles));
}

TEST_F(StreamsInStep, PictureDoesNotWaitForSubtitlesThatAreNotListedYet)
{
    const Track video = Video("v");
    const Presentation live{{Period{{video, OnTimeline(Subtitles("t", 8'000, 0))}, R"(start="PT0S")"}}};
    ASSERT_EQ(OpenAs(live, LiveXml(live)), DASH_OK);
    EXPECT_TRUE(PullsAllOf(video));
}

TEST_F(StreamsInStep, AGapInTheAudioDoesNotKeepTheVideoBehind)
{
    const Track video = Video("v");
    const Track audio = OnTimeline(Audio("a"));
    const Presentation live{{Period{{video, OnTimeline(Audio("a", 32'000, 2))}, R"(start="PT0S")"}}};
    ServeTrack(origin, audio);
    ASSERT_EQ(OpenAs(live, Replaced(LiveXml(live), "<S ", R"(<S t="3000" )")), DASH_OK);
    EXPECT_TRUE(PullsAllOf(video));
    // The manifest is final, so the audio ends once it has played out what follows its gap, but it is not given up.
    EXPECT_NE(host.Result(kAudio), DASH_ERROR_MPD_PARSE) << "the video waited until the audio was given up";
}

TEST_F(StreamsInStep, TheFinalManifestMayBeginWithAnEarlierPeriodOfOtherStreams)
{
    const Track joined = Video("joined");
    const Track last = Video("last");
    const Period joinedPeriod{{joined}, R"(start="PT4S")"};
    const Presentation live{{joinedPeriod}, kRefreshedOften};
    Stall(joined.SegmentPath(1));
    ASSERT_EQ(OpenAs(live, LiveXml(live), 4000), DASH_OK);

    Publish(origin, {{Period{{Video("earlier"), Subtitles("t")}}, joinedPeriod, Period{{last}}}});
    ASSERT_TRUE(host.PullUntil(
        [&] { return WasRequested(joined.SegmentPath(1)) && !host.Events(DASH_EVENT_MPD_TYPE_CHANGED).empty(); }));
    origin.ReleaseStalls();
    EXPECT_TRUE(Delivers(host, kVideo, joined.SamplesOf() + last.SamplesOf()));
}

TEST_F(StreamsInStep, ANewPeriodBringsItsOwnBitratesAndKeepsTheHostsLimit)
{
    const Track first = Video("first", 50'000, 1);
    const Track low = Video("low", 80'000);
    Stall(first.SegmentPath(0));
    ASSERT_EQ(Open({{Period{{first}}, Period{{{{low, Video("middle", 160'000), Video("high", 320'000)}}}}}}), DASH_OK);
    _VariantData limit{200'000, 1920, 1080};
    ASSERT_EQ(DashSetVariantInfo(host.Id(), &limit), DASH_OK);
    ASSERT_TRUE(AwaitRequest(first.SegmentPath(0)));
    origin.ReleaseStalls();
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);

    EXPECT_EQ(DashSetBitrates(host.Id(), 160'000), DASH_OK);
    EXPECT_EQ(DashSetBitrates(host.Id(), 320'000), DASH_OK);
    unsigned long bitrate = 0;
    ASSERT_EQ(DashGetCurrentBitrate(host.Id(), &bitrate), DASH_OK);
    EXPECT_EQ(bitrate, 160'000u);
}

TEST_F(StreamsInStep, TheAnchorOfAFailedOpenDoesNotMoveTheNext)
{
    const Track video = Video("v");
    ASSERT_EQ(host.Open(origin.Url("/missing.mpd#t=2")), DASH_ERROR_MPD_DOWNLOAD);
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    EXPECT_TRUE(Delivers(host, kVideo, video.SamplesOf()));
}

// A DVB-DASH live segment that is not found has the clock checked before downloading goes on.
class ClockCheck : public StreamsInStep {
protected:
    Presentation Dvb(const std::string& scheme, const std::string& value, const std::string& attributes) const
    {
        return {{Period{{video}, R"(start="PT0S")"}},
                attributes + R"( profiles="urn:dvb:dash:profile:dvb-dash:2014")",
                R"(<UTCTiming schemeIdUri="urn:mpeg:dash:utc:)" + scheme + R"(:2014" value=")" + value + R"("/>)"};
    }

    void PlayPastAMissingSegment(const Presentation& live, const Origin::Hook& hook)
    {
        origin.SetHook([hook, missing = video.SegmentPath(1)](const Request& request, Response& response) {
            if (request.path == missing && request.attempt == 1) response.status = 404;
            hook(request, response);
        });
        ASSERT_EQ(OpenAs(live, LiveXml(live)), DASH_OK);
        EXPECT_TRUE(PullsAllOf(video));
    }

    const Track video = Video("v");
};

TEST_F(ClockCheck, EndsAlsoWhenTheClockAnswersSlowerThanTheManifestIsRefreshed)
{
    PlayPastAMissingSegment(Dvb("http-xsdate", "time", kRefreshedOften),
                            [](const Request& request, Response& response) {
                                if (request.path != "/time") return;
                                response.SetBody(IsoTime(time(nullptr)));
                                response.delay = 500ms;
                            });
}

TEST_F(ClockCheck, IsNotWaitedForOnceThePresentationIsOver)
{
    const Presentation live = Dvb("http-xsdate", "nowhere", "");
    PlayPastAMissingSegment(live, [over = Xml(live)](const Request& request, Response& response) {
        if (request.path == kManifestPath && request.attempt > 1) response.SetBody(over);
    });
}

TEST_F(ClockCheck, DoesNotTurnTheClockBackToTheTimeInTheFirstManifest)
{
    const time_t opened = time(nullptr);
    PlayPastAMissingSegment(Dvb("direct", IsoTime(opened), kRefreshedOften), [](const Request&, Response& response) {
        if (response.status == 404) response.delay = 2s;
    });
    int64_t serverMs = 0;
    ASSERT_EQ(DashGetSyncUTCTime(host.Id(), &serverMs), DASH_OK);
    EXPECT_GE(serverMs / 1000, opened + 3);
}

}  // namespace
}  // namespace e2e
