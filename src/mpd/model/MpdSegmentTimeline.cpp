#include "mpd/model/MpdSegmentTimeline.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "util/DashCalcUtil.h"
#include "util/DashLog.h"

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();
// Two nodes may differ by their duration divided by this and still be the same segment.
constexpr uint64_t kDriftDivisor = 1000;

uint64_t distance(int64_t a, int64_t b)
{
    return static_cast<uint64_t>(std::max(a, b)) - static_cast<uint64_t>(std::min(a, b));
}

// The offset must lie within 63 bits.
int64_t startTimeOf(int64_t t, uint64_t presentationTimeOffset)
{
    return Dashcommon::SaturatingAdd(t, -static_cast<int64_t>(presentationTimeOffset));
}

std::optional<SegmentTimelineNode> makeNode(int64_t t, uint64_t d, uint64_t presentationTimeOffset)
{
    if (std::max(d, presentationTimeOffset) > static_cast<uint64_t>(kMaxTime)) return std::nullopt;
    return SegmentTimelineNode{startTimeOf(t, presentationTimeOffset), static_cast<int64_t>(d), t};
}

// A refresh may correct the duration of the newest segment. Taken for another segment, it would never be found again
// and the timeline would stop growing. A node without duration shares its start with the next one, so it is no match.
bool isSameSegment(const SegmentTimelineNode& known, SegmentTimelineNode refreshed)
{
    if (refreshed.m_duration != 0) refreshed.m_duration = known.m_duration;
    return known == refreshed;
}

// Whether `next` begins exactly where `node`, which a timeline holds, ends.
bool follows(const SegmentTimelineNode& node, const SegmentTimelineNode& next)
{
    return next.m_startTime == node.m_startTime + node.m_duration;
}

}  // namespace

bool operator==(const SegmentTimelineNode& a, const SegmentTimelineNode& b)
{
    if (a.m_duration != b.m_duration) return false;
    const uint64_t drift = std::max(distance(a.m_startTime, b.m_startTime), distance(a.m_t, b.m_t));
    if (drift == 0) return true;
    if (drift > static_cast<uint64_t>(a.m_duration) / kDriftDivisor) return false;
    DASH_LOG("Fall into range judgement");
    return true;
}

bool operator!=(const SegmentTimelineNode& a, const SegmentTimelineNode& b)
{
    return !(a == b);
}

SegmentTimelineNode SegmentTimeline::Run::node(int64_t offset) const
{
    const int64_t elapsed = offset * first.m_duration;
    return {first.m_startTime + elapsed, first.m_duration, first.m_t + elapsed};
}

bool SegmentTimeline::Run::isContinuedBy(const SegmentTimelineNode& next) const
{
    if (first.m_t < 0) return false;  // its length could then pass 63 bits, though its end does not
    const SegmentTimelineNode end = node(count);
    return next.m_duration == end.m_duration && next.m_t == end.m_t && next.m_startTime == end.m_startTime;
}

int64_t SegmentTimeline::Run::nearestOffset(int64_t t) const
{
    if (t <= first.m_t || first.m_duration == 0) return 0;
    const auto duration = static_cast<uint64_t>(first.m_duration);
    const uint64_t elapsed = distance(first.m_t, t);
    const uint64_t offset = elapsed / duration + (elapsed % duration > duration / 2);
    return static_cast<int64_t>(std::min(offset, static_cast<uint64_t>(count - 1)));
}

SegmentTimelineNode SegmentTimeline::operator[](int64_t index) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                        [](int64_t wanted, const Run& run) { return wanted < run.firstIndex; });
    const Run& run = *std::prev(after);
    return run.node(index - run.firstIndex);
}

bool SegmentTimeline::append(int64_t t, uint64_t d, uint64_t count, uint64_t presentationTimeOffset)
{
    const auto first = makeNode(t, d, presentationTimeOffset);
    return first && count <= static_cast<uint64_t>(kMaxSegments) && appendRun(*first, static_cast<int64_t>(count));
}

void SegmentTimeline::appendOpenEnded(int64_t t, uint64_t d, uint64_t presentationTimeOffset)
{
    m_openEnded = makeNode(t, d, presentationTimeOffset);
}

void SegmentTimeline::closeAt(int64_t periodDuration)
{
    const auto first = std::exchange(m_openEnded, std::nullopt);
    if (!first || first->m_duration == 0 || first->m_startTime >= periodDuration) return;
    const uint64_t repeats =
        (distance(first->m_startTime, periodDuration) - 1) / static_cast<uint64_t>(first->m_duration);
    if (repeats < static_cast<uint64_t>(kMaxSegments)) appendRun(*first, static_cast<int64_t>(repeats) + 1);
}

void SegmentTimeline::setPresentationTimeOffset(uint64_t offset)
{
    if (offset > static_cast<uint64_t>(kMaxTime)) return clear();
    for (Run& run : m_runs) run.first.m_startTime = startTimeOf(run.first.m_t, offset);
    if (m_openEnded) m_openEnded->m_startTime = startTimeOf(m_openEnded->m_t, offset);
}

// Every run ends within 63 bits, which is what lets Run::node() add without a check.
bool SegmentTimeline::appendRun(const SegmentTimelineNode& first, int64_t count)
{
    int64_t length = 0;
    if (count > kMaxSegments - size() || __builtin_mul_overflow(first.m_duration, count, &length) ||
        first.m_t > kMaxTime - length) {
        return false;
    }
    if (count == 0) return true;

    m_maxDuration = std::max(m_maxDuration, first.m_duration);
    if (!empty() && m_runs.back().isContinuedBy(first)) {
        m_runs.back().count += static_cast<int32_t>(count);
    } else {
        m_runs.push_back({first, static_cast<int32_t>(size()), static_cast<int32_t>(count)});
    }
    return true;
}

void SegmentTimeline::appendFrom(const SegmentTimeline& other, int64_t index)
{
    for (const Run& run : other.m_runs) {
        const int64_t skipped = std::max<int64_t>(index - run.firstIndex, 0);
        if (skipped < run.count && !appendRun(run.node(skipped), run.count - skipped)) return;
    }
    m_openEnded = other.m_openEnded;
}

void SegmentTimeline::popBack()
{
    if (--m_runs.back().count > 0) return;
    m_indexWhenEmpty = m_runs.back().firstIndex;
    m_runs.pop_back();
}

// Its first node takes the index of our first, which may have been forgotten before.
void SegmentTimeline::replaceBy(const SegmentTimeline& newer)
{
    const int64_t first = firstIndex();
    if (newer.size() > kMaxSegments - first) return;
    *this = newer;
    for (Run& run : m_runs) run.firstIndex += static_cast<int32_t>(first);
    m_indexWhenEmpty += first;
}

// The window has slid past all that we hold, as after an outage longer than it: that is gone from the server. The
// numbers go on after ours, so that a stream waiting after our last node finds the first of the new ones next.
void SegmentTimeline::continueAfterGap(const SegmentTimeline& newer)
{
    DASH_LOG("the refreshed timeline begins after a gap, and replaces ours");
    const int64_t next = size();
    if (newer.size() > kMaxSegments - next) return;
    *this = newer;
    for (Run& run : m_runs) run.firstIndex += static_cast<int32_t>(next);
    m_indexWhenEmpty += next;
}

void SegmentTimeline::forgetBefore(int64_t startTime)
{
    size_t spent = 0;
    while (spent + 1 < m_runs.size() && m_runs[spent].node(m_runs[spent].count).m_startTime < startTime) ++spent;
    m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(spent));
    if (empty()) return;

    // Within a run the nodes follow each other, so the number that has ended is a quotient.
    Run& run = m_runs.front();
    if (run.first.m_duration == 0 || run.first.m_startTime >= startTime) return;
    const uint64_t elapsed = distance(run.first.m_startTime, startTime) - 1;
    const int64_t ended = static_cast<int64_t>(
        std::min(elapsed / static_cast<uint64_t>(run.first.m_duration), static_cast<uint64_t>(run.count - 1)));
    if (ended <= 0) return;
    run.first = run.node(ended);
    run.firstIndex += static_cast<int32_t>(ended);
    run.count -= static_cast<int32_t>(ended);
}

// The index of the first node that stands for `wanted`, unless that is the last node: then nothing comes after it.
std::optional<int64_t> SegmentTimeline::findBeforeLast(const SegmentTimelineNode& wanted) const
{
    for (const Run& run : m_runs) {
        const int64_t offset = run.nearestOffset(wanted.m_t);
        const int64_t index = run.firstIndex + offset;
        if (index < size() - 1 && isSameSegment(wanted, run.node(offset))) return index;
    }
    return std::nullopt;
}

void SegmentTimeline::merge(const SegmentTimeline& newer)
{
    if (newer.empty()) return;
    if (empty()) {
        DASH_LOG("empty m_segmentTimeline");
        *this = newer;
        return;
    }
    const int64_t oldFirstStart = front().m_startTime;
    const int64_t newFirstStart = newer.front().m_startTime;
    DASH_LOG("old_first_start_time[%" PRId64 "]new_first_start_time[%" PRId64 "]", oldFirstStart, newFirstStart);

    // Once old nodes are gone, the refreshed timeline may well begin before ours.
    if (oldFirstStart < newFirstStart || (oldFirstStart > newFirstStart && firstIndex() > 0)) {
        mergeSlidWindow(newer);
    } else if (oldFirstStart == newFirstStart && newer.findBeforeLast(back())) {
        replaceBy(newer);
        DASH_LOG("update by replace with all new");
    }
    DASH_LOG("Debug:m_segmentTimeline.size()[%zu]", static_cast<size_t>(size()));
}

// Where the two overlap, the refreshed copy of our last node replaces ours.
void SegmentTimeline::mergeSlidWindow(const SegmentTimeline& newer)
{
    const SegmentTimelineNode last = back();
    if (isSameSegment(last, newer.front())) {
        popBack();
        appendFrom(newer, 0);
        return;
    }
    if (follows(last, newer.front())) {
        appendFrom(newer, 0);
        return;
    }

    DASH_LOG("old_e_it starttime[%" PRId64 "] duration[%" PRId64 "]  time[%" PRId64 "]", last.m_startTime,
             last.m_duration, last.m_t);
    const auto index = newer.findBeforeLast(last);
    const SegmentTimelineNode found = index ? newer[*index] : newer.back();
    DASH_LOG("old_in_new_It starttime[%" PRId64 "] duration[%" PRId64 "]  time[%" PRId64 "]", found.m_startTime,
             found.m_duration, found.m_t);
    if (!index) {
        if (newer.front().m_startTime > last.m_startTime + last.m_duration) return continueAfterGap(newer);
        DASH_LOG("old timline list already contain new timeine list");
        return;
    }
    popBack();
    appendFrom(newer, *index);
    DASH_LOG("update by append part of new ");
}
