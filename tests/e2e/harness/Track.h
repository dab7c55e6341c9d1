// The media of one Representation, and how a manifest addresses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/harness/Host.h"
#include "support/Mp4Media.h"

namespace e2e {

enum class Addressing {
    Number,
    Timeline,
    List,
    ListOfRanges,
    Indexed,
    IndexedWithoutInitRange,
    SelfInitialising,  // by number; each segment begins with the initialisation data, and there is no segment for it
};

struct Track {
    DashStreamType type = kVideo;
    std::string id;  // also the name of its folder
    uint32_t bandwidth = 0;
    testsupport::FragmentedMedia media;
    int segmentMs = 1000;

    Addressing addressing = Addressing::Number;
    int startNumber = 1;
    int width = 160;  // as the manifest gives it; beyond 1920 the engine downloads in sample groups
    int height = 96;

    // Those of the segments [first, end), counted from 0.
    Samples SamplesOf(size_t first = 0, size_t end = SIZE_MAX) const;

    // Of a presentation at the origin's root. Indexed files and lists of ranges have one path for everything.
    std::string InitPath() const;
    std::string SegmentPath(size_t index) const;
    bool IsOneFile() const;
};

// H.264 and AAC from ffmpeg, made once by the build.
inline constexpr int kClipSegments = 4;
inline constexpr int kClipMs = kClipSegments * 1000;
Track VideoClip(Addressing addressing = Addressing::Number);
Track AudioClip(Addressing addressing = Addressing::Number);

// Well-formed MP4 that no decoder takes: as long and as large as a test needs, and no two samples are alike.
struct Synthetic {
    DashStreamType type = kVideo;
    std::string id;
    uint32_t bandwidth = 80'000;  // which the segments' size follows
    int segments = kClipSegments;
    int segmentMs = 1000;
    int fragmentsPerSegment = 1;
    // When given, the segments last so long one after the other, in place of `segments` of `segmentMs`.
    std::vector<int> unevenSegmentsMs = {};
    // Each segment begins so long before a multiple of `segmentMs`, as audio frames fall: the first one is shorter.
    int leadMs = 0;

    static constexpr uint32_t kTimescale = 1000;
    static constexpr int kSampleMs = 20;

    std::string Init(const std::string& moovExtra = {}) const;
    // Any index will do, also beyond `segments`.
    std::string Segment(uint64_t index) const;
    // That of the segment that holds the time.
    uint64_t IndexAt(int64_t timeMs) const { return static_cast<uint64_t>((timeMs + leadMs) / segmentMs); }
    Track Make() const;

private:
    std::string SegmentAt(uint64_t startMs, int durationMs) const;
};

Track Video(const std::string& id, uint32_t bandwidth = 80'000, int segments = kClipSegments);
Track Audio(const std::string& id, uint32_t bandwidth = 32'000, int segments = kClipSegments);
Track Subtitles(const std::string& id, uint32_t bandwidth = 8'000, int segments = kClipSegments);

Samples operator+(Samples first, const Samples& second);

}  // namespace e2e
