// One Period of a presentation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mpd/model/MpdAdaptationSet.h"

struct Period {
    // Times come from the manifest, so these saturate, at values that leave room to add a segment's time.
    int64_t startUs() const;
    int64_t durationUs() const;  // negative while unknown
    int64_t endMs() const;       // kAbsentTime while unknown

    // Gives the Period the duration that ends it at `limitMs`, unless it ends earlier already.
    void endAtLatest(int64_t limitMs);
    // Once the duration is known, repeats every timeline's open-ended last S up to it.
    void closeTimelines();

    template <typename Visit>
    void forEachRepresentation(Visit visit)
    {
        for (const auto& set : m_adaptationSets) {
            for (const auto& representation : set->m_representations) visit(*representation);
        }
    }

    // Takes the timing of `newer` and merges each of its sets into the one it continues; a set that continues none
    // joins the Period. A flag is set when that type's Representations changed.
    void updateWithNewPeriod(Period& newer, bool* videoTainted, bool* audioTainted, bool* subtitleTainted);
    void clearAllRepresentationPointers();

    std::string m_id;
    int64_t m_start = kAbsentTime;     // ms from the presentation's start
    int64_t m_duration = kAbsentTime;  // ms
    std::string m_href;
    std::string m_actuate;
    bool m_inCurrentMpd = true;       // cleared when a refresh no longer lists it
    bool m_allVideoFiltered = false;  // a video set lost every Representation to the codec filter
    bool m_bIsUsed = false;           // set by the engine while a stream plays it
    // A remote Period of a live refresh whose link has not answered yet: it holds its place, without sets, so that the
    // Period before it ends there and the merge that has the answer fills it in.
    bool m_awaitsLink = false;
    // The Period after it was left out, as a remote one whose link brought nothing: it still covers its time, which
    // ends here when its duration was given.
    bool m_leftOutAfter = false;
    int64_t m_leftOutEndMs = kAbsentTime;
    std::vector<std::shared_ptr<AdaptationSet>> m_adaptationSets;
    std::vector<Preselection> m_preselections;
    std::vector<EventStreamType> m_eventStreams;
};
