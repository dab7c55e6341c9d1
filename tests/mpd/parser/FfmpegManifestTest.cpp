// Manifests from ffmpeg's DASH muxer: the segment answers must name exactly the bytes that it wrote.
#include <filesystem>
#include <map>

#include "Manifests.h"
#include "support/Files.h"
#include "util/DashStrutil.h"

using namespace testsupport;

namespace {

// The parameter pairs a test name with extra ffmpeg options. Each case writes into its own
// directory and collects the bytes fetched per file, to be compared with the files at the end.
class FfmpegManifest : public testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    // Notes the segment's bytes as fetched, and answers them.
    std::string Fetch(const SegmentInfo& segment)
    {
        const std::string folder = "http://origin.test/show/";
        EXPECT_THAT(segment.m_url, testing::StartsWith(folder));
        const std::string name = segment.m_url.substr(folder.size());
        std::string bytes = ReadFile(m_dir / name);
        if (!segment.m_range.empty()) {
            int64_t first = 0, last = 0;
            Dashcommon::getRangePosFromString(segment.m_range, &first, &last, "-");
            // Both ends of a byte range are inclusive: 0-99 means 100 bytes, hence the + 1.
            bytes = bytes.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
        }
        // Appending lets several ranges of one file add up; a range that is missing, repeated or
        // out of order makes the result differ from the file.
        m_fetched[name] += bytes;
        return bytes;
    }

    void FetchAll(Representation& representation, int64_t periodUs)
    {
        SegmentInfo init;
        ASSERT_TRUE(representation.getInitialization(init));
        // An MP4 box starts with four bytes of size, followed by its type.
        EXPECT_EQ(Fetch(init).substr(4, 4), "ftyp");

        int64_t endUs = 0;
        // The last segment number is inclusive.
        for (int32_t n = representation.getSegmentNum(0, periodUs); n <= representation.getLastSegmentNum(periodUs);
             ++n) {
            SegmentInfo media;
            ASSERT_TRUE(representation.getMediaSegment(n, media));
            EXPECT_NE(Fetch(media).find("moof"), std::string::npos);
            // Each segment must start where the one before it ended, the first at 0; one
            // microsecond is left for rounding.
            EXPECT_LE(std::abs(representation.getSegmentTimeUs(n) - endUs), 1);
            endUs = representation.getSegmentTimeUs(n) + representation.getSegmentDurationUs(n, periodUs);
        }
        // Tracks need not fill the Period exactly: the audio source is 2.9 s long, the video 3 s.
        EXPECT_LE(std::abs(endUs - periodUs), 200000);
    }

    TempDir m_dir;
    std::map<std::string, std::string> m_fetched;
};

TEST_P(FfmpegManifest, NamesEveryWrittenByteOnceAndInOrder)
{
    // A keyframe every 10 frames at 10 frames per second allows a cut at each second. The row's
    // options come last, so its -c:a flac overrides aac.
    RunCommand(
        "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=64x48:rate=10:duration=3 -f lavfi -i sine=duration=2.9"
        " -map 0 -map 0 -map 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -s:v:1 32x24 -b:v 50k -c:a aac"
        " -f dash -seg_duration 1 -adaptation_sets 'id=0,streams=v id=1,streams=a' " +
        std::string(GetParam().second) + " " + m_dir / "manifest.mpd");
    Parsed mpd(ReadFile(m_dir / "manifest.mpd"));
    ASSERT_TRUE(mpd.postProcess());
    EXPECT_EQ(mpd.Set(0).m_streamType, Dashcommon::StreamType::Video);
    EXPECT_EQ(mpd.Set(1).m_streamType, Dashcommon::StreamType::Audio);
    EXPECT_EQ(mpd.getMaxVideoWidth(), 64u);

    for (const auto& set : mpd.FirstPeriod().m_adaptationSets)
        for (const auto& representation : set->m_representations)
            FetchAll(*representation, mpd.FirstPeriod().durationUs());

    for (const auto& file : std::filesystem::directory_iterator(m_dir.Path())) {
        if (file.path().extension() == ".mpd") continue;
        // A file that was never fetched gets an empty entry here and so fails the comparison.
        EXPECT_TRUE(m_fetched[file.path().filename()] == ReadFile(file.path())) << file.path();
    }
}

// AAC starts before time 0, where the muxer's $Time$ names disagree with its own timeline; FLAC does not.
INSTANTIATE_TEST_SUITE_P(
    Addressing, FfmpegManifest,
    testing::Values(
        std::pair("NumberTemplate", "-use_timeline 0"), std::pair("NumberTimeline", "-use_timeline 1"),
        std::pair("TimeTimeline",
                  "-c:a flac -strict -2 -b:a 64k -media_seg_name '$RepresentationID$-$Bandwidth$-$Time$.m4s'"),
        std::pair("SegmentList", "-use_template 0 -use_timeline 0"),
        std::pair("SingleFile", "-single_file 1 -use_timeline 0")),
    [](const auto& row) { return row.param.first; });

}  // namespace
