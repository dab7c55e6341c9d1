/*
 * Writes the manifest of a live presentation as it stands at a given moment, and converts between
 * segment start times and the names in their URLs. Manifest creates a ManifestWriter for the
 * moment, which works down from Period through Set to Template, and to Timeline where segments are
 * listed one by one. The window, the listing times and the turn to static are all worked out from
 * the `nowMs` passed in, so nothing here reads a clock or keeps state between calls.
 */
#include "e2e/harness/LivePresentation.h"

#include <algorithm>
#include <ctime>

#include "e2e/harness/Xml.h"

namespace e2e {
namespace {

// Numbers count from 1 at time zero: with segments of 2000 ms, a start of 60,000 is number 31.
// SegmentStartMs must undo exactly this.
int64_t NumberAt(const Synthetic& track, int64_t startMs)
{
    return startMs / track.segmentMs + 1;
}

std::string TimingElement(Timing timing, int64_t serverSec)
{
    if (timing == Timing::None) return {};
    // Indexed by the value of Timing, so the order must follow that enum.
    constexpr const char* kSchemes[] = {"", "http-head", "http-xsdate", "http-iso", "direct"};
    const std::string scheme = kSchemes[static_cast<int>(timing)];
    return Element("UTCTiming", Attribute("schemeIdUri", "urn:mpeg:dash:utc:" + scheme + ":2014") +
                                    Attribute("value", timing == Timing::Direct ? DateTime(serverSec) : kTimePath));
}

// The manifest of one moment.
struct ManifestWriter {
    const LivePresentation& live;
    const int64_t nowMs;

    std::string Template(const LivePeriod& period, const LiveTrack& liveTrack) const
    {
        const Synthetic& track = liveTrack.media;
        const std::string name = live.addressing == LiveAddressing::Timeline ? "$Time$" : "$Number$";
        std::string attributes = Attribute("timescale", Synthetic::kTimescale) +
                                 Attribute("presentationTimeOffset", period.startMs) +
                                 Attribute("initialization", liveTrack.Folder() + "/init.mp4") +
                                 Attribute("media", liveTrack.Folder() + "/" + name + ".m4s");
        if (live.lowLatency) {
            // A segment can be requested once its first chunk is complete. With 2000 ms and four
            // fragments, a chunk is 500 ms and the offset is 1.5 seconds.
            const int chunkMs = track.segmentMs / track.fragmentsPerSegment;
            attributes += Attribute("availabilityTimeOffset", std::to_string((track.segmentMs - chunkMs) / 1000.0)) +
                          Attribute("availabilityTimeComplete", "false");
        }
        if (live.addressing != LiveAddressing::Number) return Timeline(period, track, attributes);
        return Element("SegmentTemplate", attributes + Attribute("duration", track.segmentMs) +
                                              Attribute("startNumber", NumberAt(track, period.startMs)));
    }

    std::string Timeline(const LivePeriod& period, const Synthetic& track, std::string attributes) const
    {
        // A track whose segments do not begin with the Period has its first one hold the Period's start.
        const int64_t firstMs =
            static_cast<int64_t>(track.IndexAt(std::max(period.startMs, live.WindowStartMs(nowMs)))) * track.segmentMs -
            track.leadMs;
        // Only segments complete by now are listed; low latency adds one segment length to take in
        // the one in progress. With segments of 2000 ms, a first start of 70,000 and now at
        // 100,400, that makes 15 segments, or 16 with low latency.
        const int64_t endMs = std::min(period.endMs, nowMs + (live.lowLatency ? track.segmentMs : 0));
        const int64_t count = (endMs - firstMs) / track.segmentMs;
        const std::string run = Attribute("t", firstMs) + Attribute("d", track.segmentMs) + Attribute("r", count - 1);
        if (live.addressing == LiveAddressing::NumberedTimeline)
            attributes += Attribute("startNumber", NumberAt(track, firstMs));
        // With no segment to list, `r` would be -1, which DASH reads as repeating to the end of
        // the Period, so the S element is left out.
        return Element("SegmentTemplate", attributes,
                       Element("SegmentTimeline", "", count > 0 ? Element("S", run) : ""));
    }

    std::string Set(const LivePeriod& period, const LiveSet& set) const
    {
        std::string children = set.children;
        for (const LiveTrack& each : set.tracks) {
            // This Track only carries the fields that RepresentationElement needs; its media stays
            // empty because the segments are described by Template.
            Track track{each.media.type, each.media.id, each.media.bandwidth, {}};
            track.width = each.width;
            children += RepresentationElement(track, each.children + Template(period, each));
        }
        return Element("AdaptationSet", set.attributes, children);
    }

    std::string Period(const LivePeriod& period) const
    {
        // A Period is left out before its listing time, and again once it ends at or before the
        // start of the window.
        if (nowMs < period.listedFromMs || period.endMs <= live.WindowStartMs(nowMs)) return {};
        std::string attributes = DurationAttribute("start", period.startMs);
        if (!period.id.empty()) attributes += Attribute("id", period.id);
        if (period.remote) {
            return Element("Period", attributes + Attribute("xlink:href", kXlinkFolder + "/" + period.id) +
                                         Attribute("xlink:actuate", "onLoad"));
        }
        return Content(period, attributes);
    }

    std::string Content(const LivePeriod& period, std::string attributes) const
    {
        // The first test keeps kNever from being written as a duration. Until its end is listed, a
        // Period appears open-ended even if the end is already set.
        if (period.endMs != kNever && nowMs >= period.endListedFromMs)
            attributes += DurationAttribute("duration", period.endMs - period.startMs);
        std::string children = period.children;
        for (const LiveSet& set : period.sets) children += Set(period, set);
        return Element("Period", attributes, children);
    }
};

}  // namespace

int64_t LivePresentation::WindowStartMs(int64_t nowMs) const
{
    // With a window of 30,000 and a turn to static at 120,000, the result stays at 90,000 however
    // late it gets.
    return std::min(nowMs, staticFromMs) - windowMs;
}

std::string LivePresentation::Manifest(int64_t availabilityStartSec, int64_t nowMs) const
{
    std::string body = children;
    for (const LivePeriod& period : periods) body += ManifestWriter{*this, nowMs}.Period(period);
    body += TimingElement(timing, (availabilityStartSec * 1000 + nowMs) / 1000);

    std::string head = attributes + Attribute("availabilityStartTime", DateTime(availabilityStartSec));
    // The static form has no window, update period or delay, and takes its duration from the last
    // Period, which must exist and have a real end by then.
    if (nowMs >= staticFromMs)
        return MpdElement("static", head + DurationAttribute("mediaPresentationDuration", periods.back().endMs), body);

    head += DurationAttribute("timeShiftBufferDepth", windowMs);
    head += DurationAttribute("minimumUpdatePeriod", updatePeriodMs);
    if (delayMs) head += DurationAttribute("suggestedPresentationDelay", *delayMs);
    return MpdElement("dynamic", head, body);
}

std::string LivePresentation::RemotePeriod(const LivePeriod& period) const
{
    // Calling Content directly avoids the check for `remote` in Period, which would write the link
    // again. Taking the Period's end as the moment lets Timeline list segments up to that end,
    // even those not yet made.
    return ManifestWriter{*this, period.endMs}.Content(period, Attribute("id", period.id));
}

std::string LivePresentation::SegmentPath(const Synthetic& track, int64_t startMs) const
{
    const int64_t name = addressing == LiveAddressing::Timeline ? startMs : NumberAt(track, startMs);
    return "/" + track.id + "/" + std::to_string(name) + ".m4s";
}

int64_t LivePresentation::SegmentStartMs(const Synthetic& track, int64_t name) const
{
    // By number, 31 with segments of 2000 ms gives 60,000; with Timeline addressing the name
    // already is the time.
    return addressing == LiveAddressing::Timeline ? name : (name - 1) * track.segmentMs;
}

std::vector<LiveSet> SetsOf(const std::vector<Synthetic>& tracks)
{
    std::vector<LiveSet> sets;
    for (const Synthetic& track : tracks) sets.push_back({{LiveTrack{track}}});
    return sets;
}

std::string DateTime(int64_t secondsSinceEpoch)
{
    const auto time = static_cast<time_t>(secondsSinceEpoch);
    tm parts{};
    char text[32];
    // gmtime_r fills a local struct, where gmtime would share one between the threads that call
    // this. The count from strftime becomes the string's length.
    return {text, strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", gmtime_r(&time, &parts))};
}

}  // namespace e2e
