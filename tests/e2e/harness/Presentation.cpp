/*
 * Turns on-demand tracks into a manifest and puts both on an origin. The Xml overloads nest
 * Period, AdaptationSet and Representation, and SegmentDescription picks the form of addressing
 * for each track. ServeTrack makes the same choice for the files, so the two must change together:
 * a URL or byte range written by one has to match what the other serves. Publish does both and
 * gives back the manifest's URL.
 */
#include "e2e/harness/Presentation.h"

#include <algorithm>

#include "e2e/harness/Xml.h"

namespace e2e {
namespace {

using std::to_string;

// Without its leading slash a path resolves against the manifest's folder, so the same XML works
// under any `root`. The path must not be empty.
std::string Relative(const std::string& path)
{
    return path.substr(1);
}

// Both ends are inclusive, as in HTTP: 50 bytes from 100 give "100-149". The size must be at least
// 1, or the subtraction goes below the start.
std::string Range(size_t first, size_t size)
{
    return to_string(first) + "-" + to_string(first + size - 1);
}

std::string EvenSegments(const Track& track)
{
    // The timescale is 1000 because `segmentMs` is in milliseconds, whatever timescale the media
    // itself uses.
    return Attribute("timescale", 1000) + Attribute("duration", track.segmentMs) +
           Attribute("startNumber", track.startNumber);
}

std::string NumberTemplate(const Track& track)
{
    std::string attributes = EvenSegments(track) + Attribute("media", "$RepresentationID$/$Number$.m4s");
    // Self-initialising segments each carry the init data, and ServeTrack serves no separate init
    // file for them.
    if (track.addressing != Addressing::SelfInitialising)
        attributes += Attribute("initialization", "$RepresentationID$/init.mp4");
    return Element("SegmentTemplate", attributes);
}

std::string TimelineTemplate(const Track& track)
{
    std::string entries;
    // Without a `t`, each entry starts where the previous one ended, the first at zero. Durations
    // of 2000, 3000 and 1000 give the times 0, 2000 and 5000, the names that Track::SegmentPath
    // produces.
    for (uint32_t duration : track.media.durations) entries += Element("S", Attribute("d", duration));
    return Element("SegmentTemplate",
                   Attribute("timescale", track.media.timescale) + Attribute("startNumber", track.startNumber) +
                       Attribute("initialization", Relative(track.InitPath())) +
                       Attribute("media", track.id + "/$Time$.m4s"),
                   Element("SegmentTimeline", "", entries));
}

std::string List(const Track& track)
{
    size_t offset = 0;
    // Each call moves the offset on, so it must run once for the init data and then once per
    // segment, in file order. An init of 800 bytes and a segment of 5000 give "0-799" and
    // "800-5799".
    const auto nextRange = [&](const char* name, const std::string& part) {
        offset += part.size();
        return track.IsOneFile() ? Attribute(name, Range(offset - part.size(), part.size())) : "";
    };
    std::string entries = Element(
        "Initialization", Attribute("sourceURL", Relative(track.InitPath())) + nextRange("range", track.media.init));
    for (size_t i = 0; i < track.media.segments.size(); ++i)
        entries += Element("SegmentURL", Attribute("media", Relative(track.SegmentPath(i))) +
                                             nextRange("mediaRange", track.media.segments[i]));
    return Element("SegmentList", EvenSegments(track), entries);
}

std::string Index(const Track& track)
{
    // The file is built here only for its ranges. ServeTrack builds it again from the same media,
    // and the ranges hold only if both come out alike.
    const testsupport::IndexedFile file = testsupport::MakeIndexedFile(track.media);
    const bool hasInitRange = track.addressing == Addressing::Indexed;
    return Element("BaseURL", "", Relative(track.InitPath())) +
           Element("SegmentBase", Attribute("indexRange", file.indexRange),
                   hasInitRange ? Element("Initialization", Attribute("range", file.initRange)) : "");
}

std::string SegmentDescription(const Track& track)
{
    switch (track.addressing) {
    case Addressing::Timeline:
        return TimelineTemplate(track);
    case Addressing::List:
    case Addressing::ListOfRanges:
        return List(track);
    case Addressing::Indexed:
    case Addressing::IndexedWithoutInitRange:
        return Index(track);
    default:
        return NumberTemplate(track);
    }
}

int64_t DurationMs(const Period& period)
{
    int64_t longest = 0;
    // Lengths are counted as segments times `segmentMs`, not summed from `media.durations`: five
    // segments of 2000 give 10,000. Without tracks the result is 0, and the Period then gets no
    // duration attribute.
    for (const AdaptationSet& set : period.sets)
        for (const Track& track : set.tracks)
            longest = std::max(longest, static_cast<int64_t>(track.media.segments.size()) * track.segmentMs);
    return longest;
}

}  // namespace

Presentation OnePeriod(std::vector<AdaptationSet> sets)
{
    return {{Period{std::move(sets)}}};
}

std::string Xml(const AdaptationSet& set)
{
    std::string children = set.children;
    for (const Track& track : set.tracks) children += RepresentationElement(track, SegmentDescription(track));
    return Element("AdaptationSet", set.attributes, children);
}

std::string Xml(const Period& period)
{
    std::string attributes = period.attributes;
    if (const int64_t ms = DurationMs(period)) attributes += DurationAttribute("duration", ms);
    std::string children = period.children;
    for (const AdaptationSet& set : period.sets) children += Xml(set);
    return Element("Period", attributes, children);
}

std::string Xml(const Presentation& presentation)
{
    std::string children = presentation.children;
    for (const Period& period : presentation.periods) children += Xml(period);
    return MpdElement("static", presentation.attributes, children);
}

void ServeTrack(testsupport::Origin& origin, const Track& track, const std::string& root)
{
    const testsupport::FragmentedMedia& media = track.media;
    if (track.IsOneFile()) {
        // A list of ranges describes the plain file, without the index that the other one-file
        // forms refer to.
        const bool indexed = track.addressing != Addressing::ListOfRanges;
        origin.Serve(root + track.InitPath(), indexed ? testsupport::MakeIndexedFile(media).bytes : media.Whole());
        return;
    }
    const bool selfInitialising = track.addressing == Addressing::SelfInitialising;
    if (!selfInitialising) origin.Serve(root + track.InitPath(), media.init);
    for (size_t i = 0; i < media.segments.size(); ++i)
        origin.Serve(root + track.SegmentPath(i),
                     selfInitialising ? media.init + media.segments[i] : media.segments[i]);
}

std::string Publish(testsupport::Origin& origin, const Presentation& presentation, const std::string& root)
{
    for (const Period& period : presentation.periods)
        for (const AdaptationSet& set : period.sets)
            for (const Track& track : set.tracks) ServeTrack(origin, track, root);
    // The manifest goes up last, when the files it names are already being served.
    origin.Serve(root + kManifestPath, Xml(presentation));
    return origin.Url(root + kManifestPath);
}

}  // namespace e2e
