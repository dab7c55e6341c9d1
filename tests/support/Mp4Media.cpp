/*
 * Has ffmpeg encode a synthetic picture or tone into one fragmented file, then cuts that file at
 * its moof boxes and groups the fragments into segments. MakeVideo and MakeAudio differ only in
 * the input and codec they pass to Encode; CutIntoSegments does the rest for both. MakeIndexedFile
 * joins the pieces again around an index, and DecodeFrames runs ffmpeg the other way for
 * comparisons.
 */
#include "support/Mp4Media.h"

#include <algorithm>
#include <sstream>

#include "support/Files.h"
#include "support/Mp4Builder.h"

namespace testsupport {
namespace {

using std::to_string;

constexpr int kFramesPerSecond = 20;
const std::string kFfmpeg = "ffmpeg -nostdin -v error ";

int FragmentMs(const MediaSpec& spec)
{
    return spec.segmentMs / spec.fragmentsPerSegment;
}

std::string Encode(const MediaSpec& spec, const std::string& inputAndCodec)
{
    const TempDir dir;
    // The cutting relies on these flags: empty_moov leaves all samples to fragments,
    // default_base_moof makes offsets relative to each moof so that a fragment can be moved, and
    // skip_trailer lets the last fragment end with the file. The fragment duration is in
    // microseconds, hence the factor 1000.
    RunCommand(kFfmpeg + inputAndCodec + " -threads 1 -b:0 " + to_string(spec.bitrateKbps) + "k -t " +
               to_string(spec.segments * spec.segmentMs) + "ms -frag_duration " + to_string(FragmentMs(spec) * 1000) +
               " -movflags empty_moov+default_base_moof+skip_trailer " + dir / "media.mp4");
    return ReadFile(dir / "media.mp4");
}

// A fragment joins the segment in which it starts.
FragmentedMedia CutIntoSegments(const MediaSpec& spec, const std::string& file)
{
    FragmentedMedia media;
    media.timescale = static_cast<uint32_t>(ReadField(FindBoxes(file, "moov/trak/mdia/mdhd").at(0).Payload(), 12, 4));
    media.segments.assign(spec.segments, Box("styp", "msdh" + U32(0) + "msdh"));
    media.durations.assign(spec.segments, 0);

    const std::vector<Mp4Box> moofs = FindBoxes(file, "moof");
    media.init = file.substr(0, moofs.at(0).offset);
    for (size_t i = 0; i < moofs.size(); ++i) {
        const size_t end = i + 1 < moofs.size() ? moofs[i + 1].offset : file.size();
        const std::string fragment = file.substr(moofs[i].offset, end - moofs[i].offset);
        const std::vector<Mp4Sample> samples = ExtractSamples(media.init + fragment);
        const uint64_t startMs = samples.at(0).decodeTime * 1000 / media.timescale;
        // At timescale 48000 a fragment starting at 48128 lies at 1002 ms and joins segment 1 of
        // 1000 ms each. The limit puts a fragment that starts past the nominal end into the last
        // segment; it needs at least one segment.
        const auto segment = static_cast<size_t>(std::min<uint64_t>(startMs / spec.segmentMs, spec.segments - 1));
        media.segments[segment] += fragment;
        for (const Mp4Sample& sample : samples) media.durations[segment] += sample.duration;
    }
    return media;
}

std::string Range(size_t first, size_t size)
{
    return to_string(first) + "-" + to_string(first + size - 1);
}

}  // namespace

std::string FragmentedMedia::Whole() const
{
    std::string whole = init;
    for (const std::string& segment : segments) whole += segment;
    return whole;
}

FragmentedMedia MakeVideo(const MediaSpec& spec)
{
    const std::string size = to_string(spec.width) + "x" + to_string(spec.height);
    // A fragment of 1000 ms gives 20 and one of 250 ms gives 5; one shorter than a 50 ms frame
    // still gets 1.
    const int framesPerFragment = std::max(1, FragmentMs(spec) * kFramesPerSecond / 1000);
    return CutIntoSegments(spec,
                           Encode(spec, "-f lavfi -i testsrc2=size=" + size + ":rate=" + to_string(kFramesPerSecond) +
                                            " -c:v libx264 -preset ultrafast -g " + to_string(framesPerFragment)));
}

FragmentedMedia MakeAudio(const MediaSpec& spec)
{
    return CutIntoSegments(spec, Encode(spec, "-f lavfi -i sine=sample_rate=48000 -ac 2 -c:a aac -aac_coder fast"));
}

IndexedFile MakeIndexedFile(const FragmentedMedia& media)
{
    std::vector<SidxReference> references;
    for (size_t i = 0; i < media.segments.size(); ++i)
        references.push_back({static_cast<uint32_t>(media.segments[i].size()), media.durations[i]});
    // The sidx must directly precede the segments, because its references count from its own end.
    // With 700 bytes of init and three references it takes 68 bytes, so the ranges are "0-699" and
    // "700-767".
    const std::string sidx = Sidx(media.timescale, references);
    return {media.Whole().insert(media.init.size(), sidx), Range(0, media.init.size()),
            Range(media.init.size(), sidx.size())};
}

std::vector<std::string> DecodeFrames(const std::string& stream)
{
    const TempDir dir;
    WriteFile(dir / "stream.mp4", stream);
    std::istringstream lines(
        RunCommand(kFfmpeg + "-xerror -i " + dir / "stream.mp4" + " -vsync passthrough -f framemd5 -"));
    std::vector<std::string> checksums;
    // Lines with '#' are framemd5's header; in the others the checksum is the last field, after
    // the last blank.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') checksums.push_back(line.substr(line.rfind(' ') + 1));
    return checksums;
}

}  // namespace testsupport
