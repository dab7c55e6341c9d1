// What a stream does when the manifest offers it no next segment: moves into the next Period, waits for a refresh or
// for a remote Period, ends, or fails. One row for each row of the table in docs/architecture.md.
#include "e2e/live/Live.h"

namespace e2e {
namespace {

struct EdgeRow {
    const char* name;
    std::function<LivePresentation()> presentation;
    // What both video and audio answer once all of their media has come, and where that ends.
    int result;
    int64_t endMs;
    // Changes each manifest that the origin serves, given the presentation's availability start.
    std::function<std::string(std::string, int64_t)> rewrite = {};
    // Changes any other answer.
    std::function<void(const Request&, Response&)> change = {};
};

LivePresentation Periods(LiveAddressing addressing, std::vector<std::pair<int64_t, int64_t>> spans)
{
    LivePresentation presentation = Channel(addressing);
    presentation.periods.clear();
    for (const auto& [startMs, endMs] : spans) {
        const std::string id = "p" + std::to_string(startMs);
        presentation.periods.push_back({SetsOf({kLiveVideo, kLiveAudio}), id, startMs, endMs});
    }
    return presentation;
}

LivePresentation OnDemand(std::vector<std::pair<int64_t, int64_t>> spans)
{
    LivePresentation presentation = Periods(LiveAddressing::Timeline, std::move(spans));
    presentation.staticFromMs = 0;
    return presentation;
}

std::function<std::string(std::string, int64_t)> Setting(const std::string& name,
                                                         const std::optional<std::string>& value)
{
    return [=](std::string manifest, int64_t) { return WithMpdAttribute(std::move(manifest), name, value); };
}

std::string Seconds(int64_t ms)
{
    return "PT" + std::to_string(ms / 1000) + "S";
}

// Content, an advertisement linked to from 6 s ahead, and content again, listed once its first segment is whole. The
// link answers nothing usable, so the advertisement is left out, but its time stays covered: the streams wait there.
constexpr int64_t kBreakMs = kEdgeMs + 3000;

int64_t BackFromBreakMs(int64_t breakMs)
{
    return kBreakMs + breakMs;
}

LivePresentation LeftOutBreak(int64_t breakMs)
{
    const int64_t backMs = BackFromBreakMs(breakMs), endMs = backMs + 4000;
    LivePresentation presentation = Periods(LiveAddressing::Timeline, {{0, kBreakMs}});
    presentation.periods.push_back(
        {SetsOf({{kVideo, "adv"}, {kAudio, "ada"}}), "ad", kBreakMs, backMs, kBreakMs - 6000});
    presentation.periods.back().remote = true;
    presentation.periods.push_back({SetsOf({kLiveVideo, kLiveAudio}), "back", backMs, endMs, backMs + 2000});
    presentation.staticFromMs = endMs;
    return presentation;
}

void EmptyLink(const Request& request, Response& response)
{
    if (request.path.find("/" + kXlinkFolder + "/") != std::string::npos) response.SetBody({});
}

// The link's Period says how long it lasts.
std::string WithBreakDuration(std::string manifest, int64_t breakMs)
{
    const std::string link = Attribute("xlink:href", kXlinkFolder + "/ad");
    const size_t at = manifest.find(link);
    if (at != std::string::npos) manifest.insert(at, DurationAttribute("duration", breakMs));
    return manifest;
}

const EdgeRow kEdges[] = {
    // Static: the last Period's end is the end.
    {"StaticEndsAfterItsLastPeriod",
     [] {
         return OnDemand({{0, 6000}});
     },
     DASH_END_OF_STREAM, 6000},
    // A Period that begins at the presentation's end is not entered.
    {"StaticPeriodAtThePresentationsEnd",
     [] {
         return OnDemand({{0, 6000}, {6000, 12'000}});
     },
     DASH_END_OF_STREAM, 6000, Setting("mediaPresentationDuration", "PT6S")},
    {"TurnsStaticListingAPeriodAtItsEnd",
     [] {
         LivePresentation presentation =
             Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 4000}, {kEdgeMs + 4000, kEdgeMs + 8000}});
         presentation.staticFromMs = kEdgeMs + 5000;
         return presentation;
     },
     DASH_END_OF_STREAM, kEdgeMs + 4000,
     [](std::string manifest, int64_t) {
         if (manifest.find(R"(type="static")") == std::string::npos) return manifest;
         return WithMpdAttribute(std::move(manifest), "mediaPresentationDuration", Seconds(kEdgeMs + 4000));
     }},
    // Dynamic, without an update period: the last Period's end is the end, whatever the addressing.
    {"FinalTimeline",
     [] {
         return Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 6000}});
     },
     DASH_END_OF_STREAM, kEdgeMs + 6000, Setting("minimumUpdatePeriod", std::nullopt)},
    {"FinalNumbers",
     [] {
         return Periods(LiveAddressing::Number, {{kEdgeMs - 12'000, kEdgeMs}});
     },
     DASH_END_OF_STREAM, kEdgeMs, Setting("minimumUpdatePeriod", std::nullopt)},
    // An update period above a day names an end too.
    {"UpdatedEveryTwoDaysTimeline",
     [] {
         return Periods(LiveAddressing::Timeline, {{kEdgeMs - 12'000, kEdgeMs}});
     },
     DASH_END_OF_STREAM, kEdgeMs, Setting("minimumUpdatePeriod", "P2D")},
    {"UpdatedEveryTwoDaysNumbers",
     [] {
         return Periods(LiveAddressing::Number, {{kEdgeMs - 12'000, kEdgeMs}});
     },
     DASH_END_OF_STREAM, kEdgeMs, Setting("minimumUpdatePeriod", "P2D")},
    // A duration beyond the last Period: a few refreshes may still bring a Period, then the end.
    {"DurationBeyondTheLastPeriod",
     [] {
         return Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 4000}});
     },
     DASH_END_OF_STREAM, kEdgeMs + 4000, Setting("mediaPresentationDuration", Seconds(kEdgeMs + 60'000))},
    {"AvailabilityEnds",
     [] {
         return Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 4000}});
     },
     DASH_END_OF_STREAM, kEdgeMs + 4000,
     [](std::string manifest, int64_t availabilityStartSec) {
         return WithMpdAttribute(std::move(manifest), "availabilityEndTime",
                                 DateTime(availabilityStartSec + (kEdgeMs + 4000) / 1000));
     }},
    // Into the next Period, then to the end that the manifest names.
    {"NextPeriodThenFinal",
     [] {
         return Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 2000}, {kEdgeMs + 2000, kEdgeMs + 5000}});
     },
     DASH_END_OF_STREAM, kEdgeMs + 5000, Setting("minimumUpdatePeriod", std::nullopt)},
    {"NextPeriodThenFinalNumbers",
     [] {
         return Periods(LiveAddressing::Number, {{0, kEdgeMs + 2000}, {kEdgeMs + 2000, kEdgeMs + 5000}});
     },
     DASH_END_OF_STREAM, kEdgeMs + 5000, Setting("minimumUpdatePeriod", std::nullopt)},
    // A Period left out by its link still covers its time, of which the wait for what follows is no silence.
    {"LeftOutBreakOfUnknownLength",
     [] { return LeftOutBreak(20'000); },
     DASH_END_OF_STREAM,
     BackFromBreakMs(20'000) + 4000,
     {},
     EmptyLink},
    {"LeftOutBreakOfKnownLength", [] { return LeftOutBreak(26'000); }, DASH_END_OF_STREAM,
     BackFromBreakMs(26'000) + 4000, [](std::string manifest, int64_t) { return WithBreakDuration(manifest, 26'000); },
     EmptyLink},
    // A Period whose timeline lags far behind, with a Period after it: that one is played, the reach being of the last.
    {"LaggingTimelineBeforeAnotherPeriod",
     [] {
         LivePresentation presentation =
             Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 4000}, {kEdgeMs + 4000, kEdgeMs + 10'000}});
         presentation.staticFromMs = kEdgeMs + 10'000;
         return presentation;
     },
     DASH_END_OF_STREAM, kEdgeMs + 10'000,
     [](std::string manifest, int64_t) {
         // Ten segments for each track of the first Period.
         const std::string repeat = " r=\"";
         size_t at = manifest.find(repeat);
         for (int track = 0; track < 2 && at < manifest.find(Attribute("id", "p" + std::to_string(kEdgeMs + 4000)));
              ++track, at = manifest.find(repeat, at + 1)) {
             const size_t value = at + repeat.size();
             manifest.replace(value, manifest.find('"', value) - value, "9");
         }
         return manifest;
     }},
    // A timeline that stops growing while the manifest names no end: the service goes on without the stream.
    {"SilentWithoutANamedEnd",
     [] {
         LivePresentation presentation = Periods(LiveAddressing::Timeline, {{0, kEdgeMs + 2000}});
         presentation.periods[0].endListedFromMs = kNever;
         return presentation;
     },
     DASH_ERROR_MPD_PARSE, kEdgeMs + 2000},
};

using StreamEdge = LiveTable<EdgeRow>;

TEST_P(StreamEdge, EndsWhereTheManifestSays)
{
    const EdgeRow& row = GetParam();
    OnRequest("/", [this, row](const Request& request, Response& response) {
        if (row.rewrite && request.path == kManifestPath)
            response.SetBody(row.rewrite(*response.body, live.AvailabilityStartSec()));
        if (row.change) row.change(request, response);
    });
    ASSERT_EQ(Open(row.presentation()), DASH_OK);
    const int result = host->PullToEnd();
    EXPECT_EQ(result, row.result);
    for (DashStreamType type : {kVideo, kAudio}) {
        EXPECT_EQ(host->Result(type), row.result) << type;
        const Stretches played = Played(type);
        ASSERT_FALSE(played.empty()) << type;
        EXPECT_EQ(played.back().endMs, row.endMs) << type;
    }
    EXPECT_THAT(live.Refusals(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Live, StreamEdge, testing::ValuesIn(kEdges), RowName());

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The audio's segments begin a few frames before the video's, so that the first one of a Period begins before it.
TEST_F(Live, AStreamJoinedInALeftOutPeriodBeginsTheNextWithTheSegmentThatHoldsItsStart)
{
    constexpr int64_t kAdMs = kEdgeMs - 4000, kBackMs = kAdMs + 20'000, kEndMs = kBackMs + 6000, kLeadMs = 60;
    Synthetic video = kLiveVideo, audio = kLiveAudio;
    video.segmentMs = audio.segmentMs = 2000;
    audio.leadMs = kLeadMs;
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.updatePeriodMs = 2000;
    channel.periods = {{SetsOf({video, audio}), "before", 0, kAdMs},
                       {SetsOf({{kVideo, "adv"}, {kAudio, "ada"}}), "ad", kAdMs, kBackMs},
                       {SetsOf({video, audio}), "back", kBackMs, kEndMs, kBackMs + 2000}};
    channel.periods[1].remote = true;
    channel.staticFromMs = kEndMs;
    OnRequest("/" + kXlinkFolder + "/", [](const Request&, Response& response) { response.status = 404; });
    ASSERT_EQ(Open(channel), DASH_OK);
    EXPECT_TRUE(Plays(kVideo, {{"v", kBackMs, kEndMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", kBackMs - kLeadMs, kEndMs - kLeadMs}}));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Subtitles may have nothing to say for a whole Period: they owe no media there, and end with the others.
TEST_F(Live, LiveSubtitlesThatEnterAPeriodWithoutMediaDoNotFail)
{
    constexpr int64_t kBoundaryMs = kEdgeMs + 2000, kEndMs = kBoundaryMs + 4000;
    const Synthetic subtitles{kSubtitle, "s", 8000}, silent{kSubtitle, "s2", 8000};
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.periods = {{SetsOf({kLiveVideo, kLiveAudio, subtitles}), "first", 0, kBoundaryMs},
                       {SetsOf({{kVideo, "v2"}, {kAudio, "a2"}, silent}), "second", kBoundaryMs, kEndMs}};
    channel.staticFromMs = kEndMs;
    OnRequest(kManifestPath, [](const Request&, Response& response) {
        std::string manifest = *response.body;
        const size_t timeline = manifest.find("<SegmentTimeline", manifest.find(Attribute("id", "s2")));
        if (timeline == std::string::npos) return;
        const size_t begin = manifest.find('>', timeline) + 1;
        manifest.erase(begin, manifest.find("</SegmentTimeline>", begin) - begin);
        response.SetBody(manifest);
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    const int64_t startMs = StartMs();
    EXPECT_TRUE(Plays(kVideo, {{"v", startMs, kBoundaryMs}, {"v2", kBoundaryMs, kEndMs}}));
    EXPECT_TRUE(Plays(kAudio, {{"a", startMs, kBoundaryMs}, {"a2", kBoundaryMs, kEndMs}}));
    EXPECT_TRUE(Plays(kSubtitle, {{"s", startMs, kBoundaryMs}}));
}

}  // namespace
}  // namespace e2e
