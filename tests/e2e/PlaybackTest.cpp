// Sound presentations, played from the first sample to the last.
#include "e2e/harness/EndToEnd.h"
#include "e2e/harness/Xml.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::Field;
using testsupport::DecodeFrames;

struct AddressingRow {
    const char* name;
    Addressing addressing;
};

const AddressingRow kAddressings[] = {
    {"Number", Addressing::Number},
    {"Timeline", Addressing::Timeline},
    {"List", Addressing::List},
    {"ListOfRanges", Addressing::ListOfRanges},
    {"Indexed", Addressing::Indexed},
    {"IndexedWithoutInitRange", Addressing::IndexedWithoutInitRange},
    {"SelfInitialising", Addressing::SelfInitialising},
};

using EachAddressing = EndToEndTable<AddressingRow>;
INSTANTIATE_TEST_SUITE_P(, EachAddressing, testing::ValuesIn(kAddressings), RowName());

TEST_P(EachAddressing, GivesEverySampleOnceAndSeeksBack)
{
    const Track video = VideoClip(GetParam().addressing);
    const Track audio = AudioClip(GetParam().addressing);
    Track subtitles = Subtitles("s");
    subtitles.addressing = GetParam().addressing;
    const Period period{{video, audio, subtitles}};
    const std::vector<Track> twice = {video, audio, subtitles, video, audio, subtitles};
    ASSERT_EQ(Open({{period, period}}), DASH_OK);
    EXPECT_TRUE(Delivers(host, twice));

    ASSERT_EQ(host.Seek(2500), DASH_OK);
    EXPECT_TRUE(Delivers(host, twice, 2));
}

TEST_F(EndToEnd, WhatComesOutDecodesLikeTheSource)
{
    const Track video = VideoClip();
    const Track audio = AudioClip();
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    for (const Track& track : {video, audio})
        EXPECT_EQ(DecodeFrames(host.Bytes(track.type)), DecodeFrames(track.media.Whole())) << track.id;
    for (const Request& request : origin.Requests()) EXPECT_EQ(request.attempt, 1) << request.path;
}

// Each Period's tracks, in order; a type's stream is its tracks one after the other.
struct MakeUpRow {
    const char* name;
    std::vector<std::vector<Synthetic>> periods;
};

Synthetic V(const char* id, int segments = 2)
{
    return {kVideo, id, 80'000, segments};
}

Synthetic A(const char* id, int segments = 2, int segmentMs = 1000)
{
    return {kAudio, id, 32'000, segments, segmentMs};
}

Synthetic S(const char* id, int segments = 2, int segmentMs = 1000)
{
    return {kSubtitle, id, 8'000, segments, segmentMs};
}

const MakeUpRow kMakeUps[] = {
    {"VideoAlone", {{V("v")}}},
    {"AudioAlone", {{A("a")}}},
    {"SubtitlesAlone", {{S("s")}}},
    {"VideoAndSubtitles", {{V("v", 4), S("s", 4)}}},
    {"AudioAndSubtitles", {{A("a", 4), S("s", 4)}}},
    {"UnlikeSegmentDurations", {{V("v", 6), A("a", 4, 1500), S("s", 1, 6000)}}},
    {"ThreePeriods", {{V("v1"), A("a1"), S("s1")}, {V("v2", 1), A("a2", 1), S("s2", 1)}, {V("v3"), A("a3"), S("s3")}}},
    {"PeriodsOfOneStream", {{A("a1")}, {A("a2")}}},
    {"SubtitlesStopAfterThePeriod", {{V("v1"), A("a1"), S("s1")}, {V("v2"), A("a2")}, {V("v3"), A("a3")}}},
    {"AudioStopsAfterThePeriod", {{V("v1"), A("a1")}, {V("v2")}, {V("v3")}}},
    {"VideoStopsAfterThePeriod", {{V("v1"), A("a1")}, {A("a2")}}},
    {"AudioSkipsTwoPeriods", {{V("v1"), A("a1")}, {V("v2")}, {V("v3")}, {V("v4"), A("a4")}}},
    {"SubtitlesSkipAPeriod", {{V("v1"), A("a1"), S("s1")}, {V("v2"), A("a2")}, {V("v3"), A("a3"), S("s3")}}},
};

using EachMakeUp = EndToEndTable<MakeUpRow>;
INSTANTIATE_TEST_SUITE_P(, EachMakeUp, testing::ValuesIn(kMakeUps), RowName());

TEST_P(EachMakeUp, PlaysToTheEnd)
{
    Presentation presentation;
    std::vector<Track> tracks;
    for (const std::vector<Synthetic>& period : GetParam().periods) {
        presentation.periods.emplace_back();
        for (const Synthetic& spec : period)
            presentation.periods.back().sets.push_back(tracks.emplace_back(spec.Make()));
    }
    ASSERT_EQ(Open(presentation), DASH_OK);
    EXPECT_TRUE(Delivers(host, tracks));
}

TEST_F(EndToEnd, AStreamThatEndsEarlyHoldsUpNeitherThePeriodChangeNorASeek)
{
    Track shortAudio = Audio("a1", 32'000, 1);
    shortAudio.addressing = Addressing::Timeline;
    const Track v1 = Video("v1"), v2 = Video("v2"), a2 = Audio("a2"), s1 = Subtitles("s1");
    ASSERT_EQ(Open({{Period{{v1, shortAudio, s1}}, Period{{v2, a2}}}}), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v1, shortAudio, s1, v2, a2}));

    ASSERT_EQ(host.Seek(kClipMs + 1000), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v2, a2}, 1));
}

TEST_F(EndToEnd, StreamsWhoseTimelinesLieBeyondTheirPeriodFailInPlaceOfEnding)
{
    Track video = Video("v"), audio = Audio("a");
    video.addressing = audio.addressing = Addressing::Timeline;
    const std::string sideLoaded = R"(<AdaptationSet mimeType="application/ttml+xml"><Representation id="t" )"
                                   R"(bandwidth="1"><BaseURL>fi.ttml</BaseURL></Representation></AdaptationSet>)";
    std::string manifest = Xml(Presentation{{Period{{video, audio}, "", sideLoaded}}});
    // As a packager writes them that has moved the media's times but given no presentationTimeOffset.
    const std::string shifted = "<S " + Attribute("t", (kClipMs + 10'000) * video.media.timescale / 1000);
    for (size_t at = manifest.find("<SegmentTimeline"); at != std::string::npos;
         at = manifest.find("<SegmentTimeline", at + 1))
        manifest.replace(manifest.find("<S ", at), 3, shifted);
    ServeTrack(origin, video);
    ServeTrack(origin, audio);
    origin.Serve(kManifestPath, manifest);

    ASSERT_EQ(host.Open(origin.Url(kManifestPath)), DASH_OK);
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_MPD_PARSE);
    for (DashStreamType type : {kVideo, kAudio}) {
        EXPECT_EQ(host.Result(type), DASH_ERROR_MPD_PARSE);
        EXPECT_THAT(host.SamplesOf(type), testing::IsEmpty());
    }
    EXPECT_EQ(host.Result(kSubtitle), DASH_END_OF_STREAM);
}

TEST_F(EndToEnd, AStreamSoughtBeyondItsLastSampleEndsAtOnce)
{
    const Track video = Video("v");
    Track shortAudio = Audio("a", 32'000, 1);
    shortAudio.addressing = Addressing::Timeline;
    ASSERT_EQ(host.Open(Publish(origin, OnePeriod({video, shortAudio})), 2500), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, shortAudio}, 2));
    EXPECT_TRUE(host.Bytes(kAudio).empty());
}

TEST_F(EndToEnd, ATypeThatThePresentationLacksEndsWithoutWaitingForTheOthers)
{
    const Track video = Video("v");
    Stall(video.SegmentPath(0));
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(0)));
    for (DashStreamType type : {kAudio, kSubtitle}) {
        EXPECT_TRUE(WaitUntil([&] { return !host.Pull(type) && host.Result(type) == DASH_END_OF_STREAM; })) << type;
        EXPECT_TRUE(host.Bytes(type).empty()) << type;
    }
    EXPECT_EQ(host.Result(kVideo), DASH_OK);
    origin.ReleaseStalls();
    EXPECT_TRUE(Delivers(host, {video}));
}

TEST_F(EndToEnd, AStreamWithoutAnInitialisationSegmentStartsBesideOneThatHasIt)
{
    const Track video = VideoClip();
    const Track audio = AudioClip(Addressing::SelfInitialising);
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
}

TEST_F(EndToEnd, SubtitlesThatArriveAfterVideoAndAudioHaveEndedStillComeOut)
{
    const Track video = Video("v"), audio = Audio("a"), subtitles = Subtitles("s");
    Stall(subtitles.SegmentPath(1));
    ASSERT_EQ(Open(OnePeriod({video, audio, subtitles})), DASH_OK);
    ASSERT_TRUE(host.PullUntil([&] {
        return host.Result(kVideo) != DASH_OK && host.Result(kAudio) != DASH_OK &&
               WasRequested(subtitles.SegmentPath(1));
    }));
    origin.ReleaseStalls();
    EXPECT_TRUE(Delivers(host, {video, audio, subtitles}));
}

TEST_F(EndToEnd, ABandwidthOfZeroStillGetsBuffers)
{
    std::vector<Track> tracks = {VideoClip(), AudioClip(), Subtitles("s", 80'000)};
    for (Track& track : tracks) track.bandwidth = 0;
    ASSERT_EQ(Open(OnePeriod({tracks[0], tracks[1], tracks[2]})), DASH_OK);
    EXPECT_TRUE(Delivers(host, tracks));
}

TEST_F(EndToEnd, TheHostHearsOfEachPeriodOnTheEnginesThread)
{
    ASSERT_EQ(Open({{Period{{Audio("a1")}, R"(id="first")"}, Period{{Audio("a2", 32'000, 2)}}}}), DASH_OK);
    const auto period = [](const char* id, int64_t startMs, int64_t durationMs) {
        return AllOf(Field(&HostEvent::param, 2), Field(&HostEvent::periodId, id), Field(&HostEvent::startMs, startMs),
                     Field(&HostEvent::durationMs, durationMs),
                     Field(&HostEvent::thread, testing::Ne(std::this_thread::get_id())));
    };
    EXPECT_THAT(host.Events(DASH_EVENT_TEMI_PERIODS),
                ElementsAre(period("first", 0, kClipMs), period("", kClipMs, 2000)));
}

// The manifest understates the bandwidth, so that each segment is larger than the engine's smallest buffers together.
Track Oversized(DashStreamType type, const std::string& id)
{
    Track track = Synthetic{type, id, 20'000'000, 2}.Make();
    track.bandwidth = 100'000;
    return track;
}

TEST_F(EndToEnd, AHostThatReadsInCrumbsLosesNothing)
{
    const Track video = Video("v"), audio = Audio("a");
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    ASSERT_EQ(host.PullToEnd(7), DASH_END_OF_STREAM);
    EXPECT_TRUE(Delivers(host, {video, audio}));
}

struct LateHostRow {
    const char* name;
    std::vector<DashStreamType> types;
    Addressing addressing = Addressing::Number;
    int width = 160;
};

using LateHost = EndToEndTable<LateHostRow>;
INSTANTIATE_TEST_SUITE_P(, LateHost,
                         testing::Values(LateHostRow{"VideoAlone", {kVideo}}, LateHostRow{"AudioAlone", {kAudio}},
                                         LateHostRow{"AllStreams", {kVideo, kAudio, kSubtitle}},
                                         LateHostRow{"SampleGroups", {kVideo, kAudio}, Addressing::Number, 3840},
                                         LateHostRow{
                                             "IndexedFiles", {kVideo, kAudio}, Addressing::IndexedWithoutInitRange}),
                         RowName());

TEST_P(LateHost, LosesNothingWhenFullBuffersOutlastTheTransfersTimeOut)
{
    std::vector<Track> tracks;
    for (DashStreamType type : GetParam().types) {
        Track& track = tracks.emplace_back(Oversized(type, std::to_string(type)));
        track.addressing = GetParam().addressing;
        track.width = GetParam().width;
    }
    host.Set("maxConnectionTimeout", 2);
    ASSERT_EQ(Open(OnePeriod({tracks.begin(), tracks.end()})), DASH_OK);
    std::this_thread::sleep_for(3s);
    uint32_t downloadedMs = 0;
    DashGetDownloadBufferDuration(host.Id(), &downloadedMs);
    EXPECT_EQ(downloadedMs, 0u) << "nothing holds the downloads back";
    // Nothing can move before the host reads, so the engine thread stops its passes; crumbs that the host pulls
    // leave too little room to be worth one, and questions give it nothing to do. A rest lasts a second at most, so
    // each look is kept short.
    const auto engineRestsWhile = [](const std::function<void()>& meanwhile) {
        return [meanwhile] {
            const uint64_t before = testsupport::SleepsOfThreads("DASHEngine");
            meanwhile();
            return testsupport::SleepsOfThreads("DASHEngine") == before;
        };
    };
    EXPECT_TRUE(WaitUntil(engineRestsWhile([] { std::this_thread::sleep_for(100ms); })));
    EXPECT_TRUE(WaitUntil(engineRestsWhile([&] {
        for (int crumb = 0; crumb < 20; ++crumb) {
            for (const Track& track : tracks) host.Pull(track.type, 64);
            std::this_thread::sleep_for(1ms);
        }
    })));
    EXPECT_TRUE(WaitUntil(engineRestsWhile([&] {
        for (int question = 0; question < 20; ++question) {
            uint32_t bufferedMs = 0;
            int64_t durationMs = 0;
            DashGetDownloadBufferDuration(host.Id(), &bufferedMs);
            DashGetMediaPresentationDuration(host.Id(), &durationMs);
            std::this_thread::sleep_for(1ms);
        }
    })));

    ASSERT_EQ(host.PullToEnd(4096), DASH_END_OF_STREAM);
    EXPECT_TRUE(Delivers(host, tracks));
}

TEST_F(EndToEnd, ALateHostLosesNothingWhenMoreSegmentsWaitThanTheEngineKeepsRecordsOf)
{
    constexpr int kRecords = 119;
    const Track audio = Synthetic{kAudio, "a", 32'000, kRecords + 10, 100}.Make();
    ASSERT_EQ(Open(OnePeriod({audio})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(audio.SegmentPath(kRecords)));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Delivers(host, {audio}));
}

}  // namespace
}  // namespace e2e
