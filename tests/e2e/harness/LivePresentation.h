// Live presentations: what an origin has on offer at any moment, and the manifest that says so. Times are milliseconds
// since the presentation became available, which is also the time of its media.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/Track.h"

namespace e2e {

inline constexpr int64_t kAlways = INT64_MIN;
inline constexpr int64_t kNever = INT64_MAX;

// At each level `attributes` and `children` are XML that goes into the element as it is.

struct LiveTrack {
    Synthetic media;
    std::string children = {};
    // Boxes such as 'emsg' and 'prft' for the head of the segment that starts at this time.
    std::function<std::string(int64_t startMs)> boxes = {};
    int width = 160;
    // Where its files are, when not in the folder of its id: as when a restarted encoder writes over another's.
    std::string folder = {};

    const std::string& Folder() const { return folder.empty() ? media.id : folder; }
};

struct LiveSet {
    std::vector<LiveTrack> tracks;
    std::string attributes = {};
    std::string children = {};
};

// It starts and ends on a boundary of its segments.
struct LivePeriod {
    std::vector<LiveSet> sets;
    std::string id = {};
    int64_t startMs = 0;
    int64_t endMs = kNever;
    // From when on the manifest tells of the Period, and of its end.
    int64_t listedFromMs = kAlways;
    int64_t endListedFromMs = kAlways;
    std::string children = {};
    // The manifest only links to it, at kXlinkFolder and its id, where the whole Period is.
    bool remote = false;
};

enum class LiveAddressing { Number, Timeline, NumberedTimeline };
enum class Timing { None, HttpHead, HttpXsDate, HttpIso, Direct };

inline const std::string kTimePath = "/time";
inline const std::string kXlinkFolder = "xlink";

struct LivePresentation {
    std::vector<LivePeriod> periods;
    LiveAddressing addressing = LiveAddressing::Number;
    Timing timing = Timing::None;
    bool lowLatency = false;  // a segment may be fetched once it has begun, and comes fragment by fragment
    int64_t windowMs = 30'000;
    int64_t updatePeriodMs = 1000;
    std::optional<int64_t> delayMs = 3000;
    int64_t staticFromMs = kNever;  // the manifest then is on demand, and ends with its last Period
    std::string attributes = {};
    std::string children = {};

    // What ends before this has expired. The window stops sliding when the presentation turns static.
    int64_t WindowStartMs(int64_t nowMs) const;
    std::string Manifest(int64_t availabilityStartSec, int64_t nowMs) const;
    // What the link of a remote Period answers: the Period with all of its segments, and without its start.
    std::string RemotePeriod(const LivePeriod& period) const;

    std::string SegmentPath(const Synthetic& track, int64_t startMs) const;
    // The reverse, from the number in a segment's file name.
    int64_t SegmentStartMs(const Synthetic& track, int64_t name) const;
};

// A set for each track.
std::vector<LiveSet> SetsOf(const std::vector<Synthetic>& tracks);

// An xs:dateTime in UTC.
std::string DateTime(int64_t secondsSinceEpoch);

}  // namespace e2e
