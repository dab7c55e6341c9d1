// On-demand presentations: tracks arranged in AdaptationSets and Periods, their manifest, and their place on an origin.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness/Track.h"
#include "support/Origin.h"

namespace e2e {

// At each level `attributes` and `children` are XML that goes into the element as it is.

struct AdaptationSet {
    AdaptationSet(const Track& track, std::string attributesXml = {}, std::string childrenXml = {})
        : AdaptationSet(std::vector<Track>{track}, std::move(attributesXml), std::move(childrenXml))
    {
    }
    AdaptationSet(std::vector<Track> ladder, std::string attributesXml = {}, std::string childrenXml = {})
        : tracks(std::move(ladder)), attributes(std::move(attributesXml)), children(std::move(childrenXml))
    {
    }

    std::vector<Track> tracks;
    std::string attributes;
    std::string children;
};

// It lasts as long as its longest track. One without sets has no duration, which suits an xlink.
struct Period {
    std::vector<AdaptationSet> sets;
    std::string attributes = {};
    std::string children = {};
};

struct Presentation {
    std::vector<Period> periods;
    std::string attributes = {};
    std::string children = {};
};

Presentation OnePeriod(std::vector<AdaptationSet> sets);

std::string Xml(const AdaptationSet& set);
std::string Xml(const Period& period);
std::string Xml(const Presentation& presentation);

inline const std::string kManifestPath = "/manifest.mpd";

// `root` goes before every path, and has no "/" at its end.
void ServeTrack(testsupport::Origin& origin, const Track& track, const std::string& root = {});
// Serves the manifest and all tracks, and answers the manifest's URL.
std::string Publish(testsupport::Origin& origin, const Presentation& presentation, const std::string& root = {});

}  // namespace e2e
