// How a playback ends: a flaw that leaves nothing to fetch ends its stream alone, and a failure stands once told.
#include <algorithm>

#include "e2e/harness/EndToEnd.h"
#include "e2e/harness/Xml.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The tracks are not const, because the table's tests set their addressing before they publish.
class Ending : public EndToEnd {
protected:
    Track video = Video("v");
    Track audio = Audio("a");
    Track subtitles = Subtitles("s");
};

// What a row may change before the presentation is published.
struct Flaw {
    // The members refer to the test's own variables, so what a row changes here is what gets
    // served and what gets compared.
    std::string& manifest;
    Origin& origin;
    const Track& subtitles;
    Samples& subtitleSamples;  // what the subtitle stream still gives
    // Left empty by a row that has no such path, and then nothing is checked.
    std::string& unasked;      // a path that must never be requested
};

// The addressing is given to all three tracks before the manifest is written. Then apply edits the
// finished text, and only after that is anything served.
struct HarmlessFlawRow {
    const char* name;
    Addressing addressing;
    std::function<void(Flaw&)> apply;
};

// After the entries of the timeline that follows the Representation of this id.
void AppendToTimeline(std::string& manifest, const std::string& id, const std::string& entries)
{
    // The search for the closing tag starts at the id, so the timelines of earlier Representations
    // are passed over. An id that is not there makes insert throw std::out_of_range.
    const size_t end = manifest.find("</SegmentTimeline>", manifest.find(Attribute("id", id)));
    manifest.insert(end, entries);
}

const HarmlessFlawRow kHarmlessFlaws[] = {
    {"AnEmptySubtitleSegment", Addressing::Number,
     [](Flaw& flaw) {
         const Track& subtitles = flaw.subtitles;
         // The path is captured by value, for the hook runs long after this lambda has returned.
         flaw.origin.SetHook([path = subtitles.SegmentPath(1)](const Request& request, Response& response) {
             if (request.path == path) response.SetBody("");
         });
         // Segments count from 0, so this is segment 0 and then everything from segment 2 on,
         // without the empty segment 1.
         flaw.subtitleSamples = subtitles.SamplesOf(0, 1) + subtitles.SamplesOf(2);
     }},
    {"AnEmptySubtitleTimeline", Addressing::Timeline,
     [](Flaw& flaw) {
         std::string& manifest = flaw.manifest;
         // The space in the pattern matters: without it the search would stop at <SegmentTimeline>
         // itself. The element stays in place, only its entries go.
         const size_t begin = manifest.find("<S ", manifest.find(Attribute("id", flaw.subtitles.id)));
         manifest.erase(begin, manifest.find("</SegmentTimeline>", begin) - begin);
         flaw.subtitleSamples = {};
     }},
    // The presentation ends where the timelines, and the Period, would go on.
    {"ASegmentAtThePresentationsEnd", Addressing::Timeline,
     [](Flaw& flaw) {
         std::string& manifest = flaw.manifest;
         const std::string periodDuration = DurationAttribute("duration", kClipMs);
         // The Period is made a second longer than the clip, while the MPD's own duration, added
         // next, stays at the clip's length. The shorter of the two has to win.
         manifest.replace(manifest.find(periodDuration), periodDuration.size(),
                          DurationAttribute("duration", kClipMs + 1000));
         manifest.insert(manifest.find(" type=\"static\""), DurationAttribute("mediaPresentationDuration", kClipMs));
         // One timescale's worth of units is one second. With no t attribute the entry starts
         // where the one before it ends, which is the presentation's end.
         const std::string entry = Element("S", Attribute("d", Synthetic::kTimescale));
         for (const char* id : {"v", "a", "s"}) AppendToTimeline(manifest, id, entry);
         flaw.subtitleSamples = flaw.subtitles.SamplesOf();
         // The name of the added video segment is its start in timescale units. At 1000 units a
         // second that is kClipMs itself. It begins just where the presentation ends, so it must
         // not be fetched.
         flaw.unasked = "/v/" + std::to_string(kClipMs * Synthetic::kTimescale / 1000) + ".m4s";
     }},
};

class HarmlessFlaw : public Ending, public testing::WithParamInterface<HarmlessFlawRow> {};
INSTANTIATE_TEST_SUITE_P(, HarmlessFlaw, testing::ValuesIn(kHarmlessFlaws), RowName());

TEST_P(HarmlessFlaw, EndsEveryStreamAndLeavesTheOthersWhole)
{
    // Pointers, so that the fixture's own tracks change. This comes before Xml and ServeTrack,
    // which must agree on the addressing.
    for (Track* track : {&video, &audio, &subtitles}) track->addressing = GetParam().addressing;
    std::string manifest = Xml(OnePeriod({video, audio, subtitles}));
    Samples subtitleSamples;
    std::string unasked;
    Flaw flaw{manifest, origin, subtitles, subtitleSamples, unasked};
    // The edit has to come before the manifest is served, or the host would open the flawless one.
    GetParam().apply(flaw);
    for (const Track& track : {video, audio, subtitles}) ServeTrack(origin, track);
    origin.Serve(kManifestPath, manifest);

    ASSERT_EQ(host.Open(origin.Url(kManifestPath)), DASH_OK);
    EXPECT_TRUE(Delivers(host, kVideo, video.SamplesOf()));
    EXPECT_TRUE(Delivers(host, kAudio, audio.SamplesOf()));
    EXPECT_TRUE(Delivers(host, kSubtitle, subtitleSamples));
    if (!unasked.empty()) {
        EXPECT_FALSE(WasRequested(unasked));
    }
}

// The host is told the cause, not what failed in its wake.
TEST_F(Ending, TheFirstErrorStandsForEveryStream)
{
    // Few retries let the 404 become final soon, ahead of the delayed audio response.
    host.Set("MaxDownloadRetryCount", 2);
    const std::string reports = "/reports";
    origin.Serve(reports, "");
    origin.SetHook(
        [notFound = video.SegmentPath(2), damaged = audio.SegmentPath(2)](const Request& request, Response& response) {
            if (request.path == notFound) response.status = 404;
            if (request.path != damaged) return;
            // A box begins with its size, and the header alone takes 8 bytes, so a size of 3 can't
            // be true. The delay lets the 404 come first and the damage second.
            response.SetBody(testsupport::U32(3) + "moof" + std::string(100, 'x'));
            response.delay = 3s;
        });
    Presentation presentation = OnePeriod({video, audio});
    // The report of the damaged segment tells when it has been looked at.
    presentation.children =
        Element("Metrics", R"(metrics="DVBErrors")",
                Element("Reporting", Attribute("schemeIdUri", "urn:dvb:dash:reporting:2014") + Attribute("value", "1") +
                                         Attribute("dvb:probability", 1000) +
                                         Attribute("dvb:reportingUrl", origin.Url(reports))));
    ASSERT_EQ(Open(presentation), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_ERROR_HTTP_404);
    // Without this wait the checks below could pass merely because the damaged segment had not
    // been looked at yet.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Request> sent = origin.Requests(reports);
        return std::any_of(sent.begin(), sent.end(), [](const Request& report) {
            return report.query.find("errorcode=M00") != std::string::npos;
        });
    }));
    for (DashStreamType type : {kVideo, kAudio}) {
        // Nothing more is given out, and audio too answers with the video's 404 although its own
        // segment failed in another way.
        EXPECT_FALSE(host.Pull(type));
        EXPECT_EQ(host.Result(type), DASH_ERROR_HTTP_404) << type;
    }
}

}  // namespace
}  // namespace e2e
