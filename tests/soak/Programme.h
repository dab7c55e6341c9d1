// A random on-demand presentation, and what a host must get out of it.
#pragma once

#include <map>

#include "e2e/harness/EndToEnd.h"
#include "soak/Dice.h"

namespace soak {

struct NamedSet {
    int set = 0;
    size_t period = 0;
};

// Where an open or a seek has put playback.
struct Position {
    int64_t ms = 0;
    // By stream type, the set that the host named and the index of the Period it was named in, where alone it holds.
    std::map<int, NamedSet> chosenSets;
};

class Programme {
public:
    // The first of several BaseURLs may be this folder, in which nothing is served.
    static constexpr char kDeadMirror[] = "/dead";
    static constexpr int kMostSets = 2;
    static constexpr int kMostRungs = 3;

    explicit Programme(Dice dice);

    // Answers the manifest's URL.
    std::string PublishOn(e2e::Origin& origin) const;

    const std::string& Description() const { return m_description; }
    int64_t DurationMs() const;
    // The index of the Period that holds the position; a position beyond the end is in the last.
    size_t PeriodAt(int64_t ms) const;
    size_t LargestSegmentBytes() const;

    // Whether the stream is an exact beginning of what follows the position, and all of it if it has ended. Each
    // segment may come from any Representation of its set, but only from one.
    testing::AssertionResult Matches(const e2e::Host& host, DashStreamType type, const Position& from) const;

private:
    // One segment, in each of the Representations that have it.
    struct Slot {
        const e2e::AdaptationSet* set;
        size_t index;
    };

    std::vector<Slot> SlotsFrom(const Position& from, DashStreamType type) const;

    e2e::Presentation m_presentation;
    std::vector<std::string> m_mirrors;
    std::string m_description;
};

}  // namespace soak
