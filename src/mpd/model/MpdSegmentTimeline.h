// A SegmentTimeline: one node per segment to its readers, kept as runs of equal segments so that a repeat count costs
// no memory. All values are in timescale units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

struct SegmentTimelineNode {
    int64_t m_startTime = 0;  // within the Period: t minus the presentationTimeOffset
    int64_t m_duration = 0;
    int64_t m_t = 0;  // what $Time$ receives
};

// Tolerates a drift of a thousandth of the duration, which packagers show from one refresh to the next.
bool operator==(const SegmentTimelineNode& a, const SegmentTimelineNode& b);
bool operator!=(const SegmentTimelineNode& a, const SegmentTimelineNode& b);

class SegmentTimeline {
public:
    // Segment numbers are 32-bit.
    static constexpr int64_t kMaxSegments = std::numeric_limits<int32_t>::max();

    // Adds `count` segments of duration `d` from `t` on, in constant time. False, with nothing added, when a time would
    // pass 2^63 or the timeline kMaxSegments. Audio that begins with its encoder's delay may have a negative `t`.
    bool append(int64_t t, uint64_t d, uint64_t count, uint64_t presentationTimeOffset);
    // Notes a last S that repeats to the Period's end. It yields no segment until closeAt() tells where that is.
    void appendOpenEnded(int64_t t, uint64_t d, uint64_t presentationTimeOffset);
    void closeAt(int64_t periodDuration);
    // Counts the start times from another offset. One beyond 63 bits leaves no segment.
    void setPresentationTimeOffset(uint64_t offset);
    void clear() { *this = {}; }

    // Adds what a refreshed timeline brings after our last node; the nodes we have keep their index.
    void merge(const SegmentTimeline& newer);
    // Lets go of the nodes that end before `startTime`, but never of the last one. The others keep their index, so
    // that the indices below firstIndex() name no node any more.
    void forgetBefore(int64_t startTime);

    bool empty() const { return m_runs.empty(); }
    int64_t firstIndex() const { return empty() ? m_indexWhenEmpty : m_runs.front().firstIndex; }
    // One beyond the last index.
    int64_t size() const { return empty() ? m_indexWhenEmpty : m_runs.back().firstIndex + m_runs.back().count; }
    // What a copy of this timeline allocates.
    size_t memoryBytes() const { return m_runs.size() * sizeof(Run); }
    int64_t maxDuration() const { return m_maxDuration; }

    // These three need the node to exist, from firstIndex() on. The look-up is logarithmic in the number of runs.
    SegmentTimelineNode operator[](int64_t index) const;
    SegmentTimelineNode front() const { return m_runs.front().first; }
    SegmentTimelineNode back() const { return m_runs.back().node(m_runs.back().count - 1); }

private:
    struct Run {
        SegmentTimelineNode node(int64_t offset) const;
        bool isContinuedBy(const SegmentTimelineNode& next) const;
        int64_t nearestOffset(int64_t t) const;

        SegmentTimelineNode first;
        int32_t firstIndex;
        int32_t count;
    };

    bool appendRun(const SegmentTimelineNode& first, int64_t count);
    void appendFrom(const SegmentTimeline& other, int64_t index);
    void popBack();
    void replaceBy(const SegmentTimeline& newer);
    void continueAfterGap(const SegmentTimeline& newer);
    void mergeSlidWindow(const SegmentTimeline& newer);
    std::optional<int64_t> findBeforeLast(const SegmentTimelineNode& wanted) const;

    std::vector<Run> m_runs;
    int64_t m_indexWhenEmpty = 0;  // where the next node goes once a merge has taken out the last one
    std::optional<SegmentTimelineNode> m_openEnded;
    int64_t m_maxDuration = 0;
};
