// Periods cut from one file per stream, as broadcasters package a programme with its breaks: every Period names the
// whole file, and its presentationTimeOffset says where in the media it begins.
#include <algorithm>

#include "e2e/harness/EndToEnd.h"
#include "e2e/harness/Xml.h"
#include "support/Mp4Boxes.h"
#include "support/Mp4Media.h"

namespace e2e {
namespace {

using std::to_string;

// The references of each file, and the Periods (start and length), which end on the video's reference boundaries. The
// audio's cross each boundary by a few frames, as its frames fall: the reference that crosses is the Period's before.
const std::vector<int> kSegmentsMs = {2000, 1000, 2000, 2000, 2000, 1000};
// Added up, the video's references end at 2000, 3000, 5000, 7000, 9000 and 10000 ms, the audio's
// at 2040, 3040, 5040, 7020, 9020 and 10000. So the audio runs 40 ms over the first Period
// boundary and 20 ms over the second, and both files end together.
const std::vector<int> kAudioSegmentsMs = {2040, 1000, 2000, 1980, 2000, 980};
struct PeriodCut {
    int64_t startMs;
    int64_t durationMs;
};
const PeriodCut kPeriods[] = {{0, 3000}, {3000, 4000}, {7000, 3000}};
// Segments 0 to 3 last 2000 + 1000 + 2000 + 2000 = 7000 ms, which is where the last Period starts.
constexpr size_t kFirstSegmentOfLastPeriod = 4;

// How many times the stream tells the demuxer of a new Period.
int PeriodChangesIn(const std::string& stream)
{
    const std::vector<StartTimes> starts = StartTimesIn(stream);
    return static_cast<int>(
        std::count_if(starts.begin(), starts.end(), [](const StartTimes& start) { return start.periodChanged; }));
}

std::string Range(size_t first, size_t size)
{
    // Both ends of a byte range are inclusive, so 100 bytes from 0 are 0-99. The size must be at
    // least 1.
    return to_string(first) + "-" + to_string(first + size - 1);
}

// The timescale and the offset that a description of the Period carries.
std::string Offset(const PeriodCut& period)
{
    // The start in milliseconds is written unconverted, so this holds only with a timescale of
    // 1000. The durations in Timeline rest on the same.
    return Attribute("timescale", Synthetic::kTimescale) + Attribute("presentationTimeOffset", period.startMs);
}

const std::vector<int>& SegmentsMs(const Track& track)
{
    return track.type == kAudio ? kAudioSegmentsMs : kSegmentsMs;
}

std::string Timeline(const Track& track)
{
    const std::vector<int>& segmentsMs = SegmentsMs(track);
    // Only the first entry has a start time. The others follow on, so the video's second segment
    // starts at 2000.
    std::string entries = Element("S", Attribute("t", 0) + Attribute("d", segmentsMs.front()));
    for (size_t i = 1; i < segmentsMs.size(); ++i) entries += Element("S", Attribute("d", segmentsMs[i]));
    return Element("SegmentTimeline", "", entries);
}

// The whole file with its index, the same for all Periods but for the offset. Without the init
// range the engine has to work out for itself where the initialization ends.
std::string Indexed(const Track& track, const PeriodCut& period, bool withInitRange)
{
    const testsupport::IndexedFile file = testsupport::MakeIndexedFile(track.media);
    // Dropping the leading slash makes the address relative to the manifest's.
    return Element("BaseURL", "", track.InitPath().substr(1)) +
           Element("SegmentBase", Offset(period) + Attribute("indexRange", file.indexRange),
                   withInitRange ? Element("Initialization", Attribute("range", file.initRange)) : "");
}

std::string ListOfRanges(const Track& track, const PeriodCut& period)
{
    const testsupport::FragmentedMedia& media = track.media;
    std::string entries = Element("Initialization", Attribute("range", Range(0, media.init.size()))) + Timeline(track);
    // The segments lie behind the initialization without gaps. With 800 bytes of it and segments
    // of 500 and 600, the ranges are 0-799, 800-1299 and 1300-1899.
    size_t offset = media.init.size();
    for (const std::string& segment : media.segments) {
        entries += Element("SegmentURL", Attribute("mediaRange", Range(offset, segment.size())));
        offset += segment.size();
    }
    return Element("BaseURL", "", track.InitPath().substr(1)) + Element("SegmentList", Offset(period), entries);
}

// Separate files, but each Period's timeline lists them all.
std::string TimelineTemplate(const Track& track, const PeriodCut& period)
{
    // $Time$ is filled from the timeline, so the video's second segment is v/2000.m4s whichever
    // Period asks for it.
    return Element("SegmentTemplate",
                   Offset(period) + Attribute("initialization", track.InitPath().substr(1)) +
                       Attribute("media", track.id + "/$Time$.m4s"),
                   Timeline(track));
}

struct AddressingRow {
    const char* name;
    Addressing addressing;
};

const AddressingRow kAddressings[] = {
    {"Indexed", Addressing::Indexed},
    {"IndexedWithoutInitRange", Addressing::IndexedWithoutInitRange},
    {"ListOfRanges", Addressing::ListOfRanges},
    {"Timeline", Addressing::Timeline},
};

class OneFilePeriods : public EndToEndTable<AddressingRow> {
protected:
    // Timeline is the row that falls to the default.
    std::string Description(const Track& track, const PeriodCut& period) const
    {
        switch (track.addressing) {
        case Addressing::Indexed:
        case Addressing::IndexedWithoutInitRange:
            return Indexed(track, period, track.addressing == Addressing::Indexed);
        case Addressing::ListOfRanges:
            return ListOfRanges(track, period);
        default:
            return TimelineTemplate(track, period);
        }
    }

    std::string Publish()
    {
        std::string periods;
        // The loop writes the Periods p0, p3000 and p7000. Their descriptions differ in the offset
        // alone, so it is only the offset and the duration that tell which part of the media to
        // play.
        for (const PeriodCut& period : kPeriods) {
            std::string sets;
            for (const Track& track : tracks)
                sets += Element("AdaptationSet", "", RepresentationElement(track, Description(track, period)));
            periods +=
                Element("Period",
                        Attribute("id", "p" + to_string(period.startMs)) + DurationAttribute("start", period.startMs) +
                            DurationAttribute("duration", period.durationMs),
                        sets);
        }
        // Served once, as the Periods share the files. The 10000 ms below are the three lengths
        // added up, 3000 + 4000 + 3000.
        for (const Track& track : tracks) ServeTrack(origin, track);
        origin.Serve(kManifestPath,
                     MpdElement("static", DurationAttribute("mediaPresentationDuration", 10'000), periods));
        return origin.Url(kManifestPath);
    }

    Track Make(DashStreamType type, const char* id) const
    {
        Synthetic spec{type, id};
        spec.unevenSegmentsMs = type == kAudio ? kAudioSegmentsMs : kSegmentsMs;
        Track track = spec.Make();
        track.addressing = GetParam().addressing;
        return track;
    }

    // Built with the fixture, which works because GetParam already has its row when the
    // constructor runs.
    const std::vector<Track> tracks = {Make(kVideo, "v"), Make(kAudio, "a")};
};

INSTANTIATE_TEST_SUITE_P(, OneFilePeriods, testing::ValuesIn(kAddressings), RowName());

TEST_P(OneFilePeriods, PlayEachPartOfTheMediaOnceAndSeekIntoTheLast)
{
    ASSERT_EQ(host.Open(Publish()), DASH_OK);
    // The Periods name all the media three times over, yet a sample may come only once, also where
    // an audio reference crosses a boundary.
    EXPECT_TRUE(Delivers(host, tracks));
    // Three Periods meet at two joins, and the first start is not a change.
    for (DashStreamType type : {kVideo, kAudio}) EXPECT_EQ(PeriodChangesIn(host.Bytes(type)), 2) << type;

    // 8000 ms is inside segment 4 of both files, 7000 to 9000 for video and 7020 to 9020 for
    // audio, so delivery starts with that segment and not at the exact time.
    ASSERT_EQ(host.Seek(8000), DASH_OK);
    EXPECT_TRUE(Delivers(host, tracks, kFirstSegmentOfLastPeriod));
}

}  // namespace
}  // namespace e2e
