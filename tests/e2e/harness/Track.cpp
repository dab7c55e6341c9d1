/*
 * Makes the tracks that tests play, either from clips encoded beforehand or as synthetic media
 * whose samples name their track and time. LoadClip splits a clip file into the init data and
 * segments of a Track. Synthetic::Make builds the same structure from SegmentAt, which Segment
 * also uses to produce one live segment by index. The path methods of Track decide where files are
 * served, so manifests and origins both rely on them.
 */
#include "e2e/harness/Track.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "support/Files.h"
#include "support/Mp4Builder.h"

namespace e2e {
namespace {

using namespace testsupport;

constexpr uint32_t kClipVideoBandwidth = 200'000;
constexpr uint32_t kClipAudioBandwidth = 64'000;

// Reads back what MakeClips wrote.
Track LoadClip(DashStreamType type, const std::string& id, uint32_t bandwidth, Addressing addressing)
{
    Track track{type, id, bandwidth, {}};
    track.addressing = addressing;
    FragmentedMedia& media = track.media;
    for (const Mp4Box& box : SplitBoxes(ReadFile(CLIP_FOLDER "/" + id + ".mp4"))) {
        // What comes before the first 'styp' is the init data, and every 'styp' starts a segment,
        // so a clip must have one at the head of each.
        if (box.type == "styp") media.segments.emplace_back();
        (media.segments.empty() ? media.init : media.segments.back()) += box.bytes;
    }
    // In a version 0 'mdhd', the timescale follows the version and flags and two 4-byte times,
    // hence offset 12. A clip without that box throws here.
    media.timescale =
        static_cast<uint32_t>(ReadField(FindBoxes(media.init, "moov/trak/mdia/mdhd").at(0).Payload(), 12, 4));
    for (size_t i = 0; i < media.segments.size(); ++i) {
        media.durations.push_back(0);
        for (const Mp4Sample& sample : track.SamplesOf(i, i + 1)) media.durations.back() += sample.duration;
    }
    return track;
}

// A label, for whoever reads a failure, and then noise, so that a byte out of place shows.
std::string SampleBytes(const std::string& trackId, uint64_t timeMs, size_t size)
{
    std::string bytes = trackId + "@" + std::to_string(timeMs) + ";";
    // The seed comes from the label alone, so the same track and time always give the same noise
    // within a run; LiveOrigin::Identify depends on this.
    std::minstd_rand noise(static_cast<uint32_t>(std::hash<std::string>()(bytes)));
    const size_t labelSize = bytes.size();
    // The label is kept whole even if it is longer than the size asked for; the sample then has no
    // noise.
    bytes.resize(std::max(size, labelSize));
    std::generate(bytes.begin() + labelSize, bytes.end(), [&] { return static_cast<char>(noise()); });
    return bytes;
}

}  // namespace

Samples Track::SamplesOf(size_t first, size_t end) const
{
    std::string stream = media.init;
    // The range excludes `end`, and an `end` beyond the last segment is cut back to it.
    for (size_t i = first; i < std::min(end, media.segments.size()); ++i) stream += media.segments[i];
    return ExtractSamples(stream);
}

bool Track::IsOneFile() const
{
    return addressing == Addressing::ListOfRanges || addressing == Addressing::Indexed ||
           addressing == Addressing::IndexedWithoutInitRange;
}

std::string Track::InitPath() const
{
    return "/" + id + (IsOneFile() ? "/all.mp4" : "/init.mp4");
}

std::string Track::SegmentPath(size_t index) const
{
    if (IsOneFile()) return InitPath();
    // A Timeline name is the sum of the durations before the segment: with 2000, 3000 and 1000,
    // index 2 is 5000.
    const uint64_t name = addressing == Addressing::Timeline
                              ? std::accumulate(media.durations.begin(), media.durations.begin() + index, uint64_t{0})
                              : startNumber + index;
    return "/" + id + "/" + std::to_string(name) + ".m4s";
}

Track VideoClip(Addressing addressing)
{
    return LoadClip(kVideo, "video", kClipVideoBandwidth, addressing);
}

Track AudioClip(Addressing addressing)
{
    return LoadClip(kAudio, "audio", kClipAudioBandwidth, addressing);
}

std::string Synthetic::Init(const std::string& moovExtra) const
{
    TrackSpec track;
    if (type == kAudio) track = {"soun", {AudioSampleEntry()}};
    // After the reserved bytes and the data reference index come the three strings of 'stpp', all
    // empty.
    if (type == kSubtitle) track = {"subt", {Box("stpp", Zeros(6) + U16(1) + Zeros(3))}};
    // These must follow the assignments above, which replace the whole spec.
    track.timescale = kTimescale;
    track.defaultSampleDuration = kSampleMs;
    return InitSegment(track, moovExtra);
}

std::string Synthetic::Segment(uint64_t index) const
{
    const uint64_t endMs = (index + 1) * segmentMs - leadMs;
    // The lead moves every boundary earlier and shortens the first segment: with 2000 ms and a
    // lead of 500, they run 0-1500, 1500-3500 and 3500-5500. Index 0 is handled apart because the
    // unsigned subtraction would wrap.
    const uint64_t startMs = index == 0 ? 0 : index * segmentMs - leadMs;
    return SegmentAt(startMs, static_cast<int>(endMs - startMs));
}

std::string Synthetic::SegmentAt(uint64_t startMs, int durationMs) const
{
    const size_t sampleSize = bandwidth / 8 * kSampleMs / 1000;
    std::string segment = Box("styp", "msdh" + U32(0) + "msdh");
    uint64_t timeMs = startMs;
    for (int i = 1; i <= fragmentsPerSegment; ++i) {
        FragmentSpec fragment{{}, timeMs};
        // A sample belongs to the fragment in which it starts, and `timeMs` carries on into the
        // next one. With samples of 40 ms and a limit of 500, the first fragment ends with the
        // sample at 480 and the next begins at 520, without a gap.
        for (; timeMs < startMs + i * durationMs / fragmentsPerSegment; timeMs += kSampleMs)
            fragment.samples.push_back(SampleBytes(id, timeMs, sampleSize));
        segment += Fragment(fragment);
    }
    return segment;
}

Track Synthetic::Make() const
{
    // Uneven lengths, when given, also set the number of segments, and `segments` is then ignored.
    const std::vector<int> lengthsMs =
        unevenSegmentsMs.empty() ? std::vector<int>(segments, segmentMs) : unevenSegmentsMs;
    Track track{type, id, bandwidth, {Init(), {}, kTimescale, {lengthsMs.begin(), lengthsMs.end()}}, segmentMs};
    uint64_t startMs = 0;
    for (const int ms : lengthsMs) {
        track.media.segments.push_back(SegmentAt(startMs, ms));
        startMs += ms;
    }
    return track;
}

// Paths are built from the id, so tracks served under one root need different ids.
Track Video(const std::string& id, uint32_t bandwidth, int segments)
{
    return Synthetic{kVideo, id, bandwidth, segments}.Make();
}

Track Audio(const std::string& id, uint32_t bandwidth, int segments)
{
    return Synthetic{kAudio, id, bandwidth, segments}.Make();
}

Track Subtitles(const std::string& id, uint32_t bandwidth, int segments)
{
    return Synthetic{kSubtitle, id, bandwidth, segments}.Make();
}

Samples operator+(Samples first, const Samples& second)
{
    // The samples keep their order, `first` before `second`, with their decode times unchanged.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace e2e
