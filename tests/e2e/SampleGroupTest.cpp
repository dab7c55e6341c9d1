// Presentations above HD, whose segments the engine fetches as a header and then groups of samples.
#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

struct SampleGroupRow {
    const char* name;
    int fragmentsPerSegment;
    uint32_t statedBandwidth;  // a sixteenth of it is the size of the first request for a segment
    Addressing addressing = Addressing::Number;
    std::function<void(const Request&, Response&)> fault = {};
};

constexpr uint32_t kBandwidth = 400'000;

const SampleGroupRow kSampleGroups[] = {
    {"OneFragment", 1, kBandwidth},
    {"HeaderInSeveralChunks", 1, 1'000},
    {"SeveralFragments", 2, kBandwidth},
    {"SeveralFragmentsInTheFirstChunk", 10, kBandwidth},
    {"SegmentShorterThanTheFirstChunk", 1, 100 * kBandwidth},
    {"SegmentsThatAreRangesOfOneFile", 1, kBandwidth, Addressing::ListOfRanges},
    {"OriginIgnoresRanges", 1, kBandwidth, Addressing::Number,
     [](const Request&, Response& response) { response.ignoreRange = true; }},
    {"OriginIgnoresOneRange", 1, kBandwidth, Addressing::Number,
     [](const Request& request, Response& response) { response.ignoreRange = request.attempt == 2; }},
    {"AGroupIsCutShort", 1, kBandwidth, Addressing::Number,
     [](const Request& request, Response& response) {
         if (request.path == "/v/2.m4s" && request.attempt == 2) response.cutAfter = 1500;
     }},
};

using SampleGroups = EndToEndTable<SampleGroupRow>;
INSTANTIATE_TEST_SUITE_P(, SampleGroups, testing::ValuesIn(kSampleGroups), RowName());

TEST_P(SampleGroups, ComeOutAsWholeSegments)
{
    const SampleGroupRow& row = GetParam();
    constexpr int kSegments = 3;
    constexpr int kSegmentMs = 3000;
    Track video = Synthetic{kVideo, "v", kBandwidth, kSegments, kSegmentMs, row.fragmentsPerSegment}.Make();
    Track audio = Synthetic{kAudio, "a", 32'000, kSegments, kSegmentMs, row.fragmentsPerSegment}.Make();
    const Track subtitles = Synthetic{kSubtitle, "s", 8'000, kSegments, kSegmentMs}.Make();
    video.width = 3840;
    video.bandwidth = row.statedBandwidth;
    video.addressing = audio.addressing = row.addressing;
    origin.SetHook(row.fault);

    ASSERT_EQ(Open(OnePeriod({video, audio, subtitles})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio, subtitles}));
    if (!video.IsOneFile()) {
        EXPECT_THAT(origin.Requests(video.SegmentPath(0)).at(0).range, testing::StartsWith("0-"));
    }

    ASSERT_EQ(host.Seek(2 * kSegmentMs), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio, subtitles}, 2));
}

TEST_F(EndToEnd, SampleGroupsGiveWayToACmafSegmentAndCarryOnAcrossPeriods)
{
    Track v1 = Video("v1"), v2 = Video("v2");
    const Track a1 = Audio("a1"), a2 = Audio("a2");
    v1.width = 3840;
    std::string& segment = v2.media.segments[1];
    segment.replace(segment.find("msdh"), 4, "cmfc");
    ASSERT_EQ(Open({{Period{{v1, a1}}, Period{{v2, a2}}}}), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v1, a1, v2, a2}));
    EXPECT_NE(origin.Requests(v2.SegmentPath(0)).at(0).range, "");
    EXPECT_EQ(origin.Requests(v2.SegmentPath(2)).at(0).range, "");
}

}  // namespace
}  // namespace e2e
