// Real H.264 and AAC in fragmented MP4, made and decoded by the ffmpeg command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct MediaSpec {
    int segments = 3;
    int segmentMs = 1000;
    int fragmentsPerSegment = 1;
    int bitrateKbps = 200;
    int width = 160;  // video only, which has 20 frames a second and a key frame at the start of each fragment
    int height = 96;
};

struct FragmentedMedia {
    std::string init;                   // 'ftyp' and 'moov'
    std::vector<std::string> segments;  // 'styp', then pairs of 'moof' and 'mdat'
    uint32_t timescale = 0;
    std::vector<uint32_t> durations;  // of each segment, in the timescale; audio's vary by up to a frame

    std::string Whole() const;
};

FragmentedMedia MakeVideo(const MediaSpec& spec = {});
FragmentedMedia MakeAudio(const MediaSpec& spec = {});

// The same media as one file: initialisation data, a 'sidx' with one reference per segment, the segments.
struct IndexedFile {
    std::string bytes;
    std::string initRange;  // "first-last"
    std::string indexRange;
};

IndexedFile MakeIndexedFile(const FragmentedMedia& media);

// One checksum per decoded frame. Throws when ffmpeg finds the stream damaged.
std::vector<std::string> DecodeFrames(const std::string& stream);

}  // namespace testsupport
