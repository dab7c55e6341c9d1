// Merges a refreshed live manifest into the tree that the streams are playing from.
#include <algorithm>
#include <iterator>

#include "mpd/model/MpdArithmetic.h"
#include "mpd/model/MpdContainer.h"
#include "util/DashLog.h"

bool MpdContainer::updateWithNewMpd(MpdContainer& newer, bool* videoTainted, bool* audioTainted, bool* subtitleTainted,
                                    bool* utcTimingChanged, bool* typeChanged)
{
    if (newer.m_periods.empty()) return true;
    // Nothing of a restarted timeline's past is merged: the new one takes the place of all that is held.
    if (isRestartedBy(newer)) startAnew(newer);
    takePresentationAttributes(newer, utcTimingChanged, typeChanged);
    m_xlinkAnswers = std::move(newer.m_xlinkAnswers);

    size_t current = retirePeriodsBefore(*newer.m_periods.front());
    auto offered = newer.m_periods.begin();
    bool gap = false;
    while (current < m_periods.size() && offered != newer.m_periods.end()) {
        std::shared_ptr<Period>& mine = m_periods[current];
        // A remote Period that the refresh no longer has in its place: its link brought nothing.
        if (mine->m_awaitsLink && mine->m_start != (*offered)->m_start) {
            m_periods.erase(m_periods.begin() + static_cast<std::ptrdiff_t>(current));
            continue;
        }
        gap = mine->m_start != (*offered)->m_start;
        if (gap) {
            DASH_LOG("period gap exsits");
            break;
        }
        // No stream plays a Period without sets, so the one that fills the place can simply take it.
        if (mine->m_awaitsLink) {
            std::swap(mine, *offered);
        } else {
            mine->updateWithNewPeriod(**offered, videoTainted, audioTainted, subtitleTainted);
        }
        ++current;
        ++offered;
    }
    if (!gap) {
        const auto awaits = [](const auto& period) { return period->m_awaitsLink; };
        m_periods.erase(
            std::remove_if(m_periods.begin() + static_cast<std::ptrdiff_t>(current), m_periods.end(), awaits),
            m_periods.end());
    }
    DASH_LOG("bIfVideoRepresentationTainted[%d]Audio[%d]subtitle][%d]", *videoTainted, *audioTainted, *subtitleTainted);

    if (gap || m_periods.empty()) {
        *videoTainted = *audioTainted = *subtitleTainted = true;
        erasePeriodsFrom(current);
    }
    std::move(offered, newer.m_periods.end(), std::back_inserter(m_periods));
    newer.m_periods.erase(offered, newer.m_periods.end());
    return true;
}

// Packagers write the start with jitter, and the fraction of a second is not kept: a start that moves by less than
// this is the same timeline, and keeps the start it had.
bool MpdContainer::isRestartedBy(const MpdContainer& newer) const
{
    constexpr int64_t kStartJitterMs = 2000;
    if (!m_type || !newer.m_type || m_availabilityStartTime == kAbsentTime ||
        newer.m_availabilityStartTime == kAbsentTime)
        return false;
    const int64_t movedMs = Dashcommon::SaturatingSub(newer.m_availabilityStartTime, m_availabilityStartTime);
    return movedMs > kStartJitterMs || movedMs < -kStartJitterMs;
}

void MpdContainer::startAnew(const MpdContainer& newer)
{
    DASH_LOG("the presentation restarted, from availabilityStartTime %" PRId64 " to %" PRId64, m_availabilityStartTime,
             newer.m_availabilityStartTime);
    m_availabilityStartTime = newer.m_availabilityStartTime;
    erasePeriodsFrom(0);
}

void MpdContainer::takePresentationAttributes(const MpdContainer& newer, bool* utcTimingChanged, bool* typeChanged)
{
    if (m_type != newer.m_type) {
        DASH_LOG("mpd type changed from type[%d] to type[%d],0 is vod", m_type, newer.m_type);
        m_type = newer.m_type;
        *typeChanged = true;
    }
    if (m_utcTimings.empty() && !newer.m_utcTimings.empty()) {
        m_utcTimings = newer.m_utcTimings;
        *utcTimingChanged = true;
    }
    // A presentation that turns live takes its start in time from the manifest that makes it so.
    if (m_availabilityStartTime == kAbsentTime) m_availabilityStartTime = newer.m_availabilityStartTime;
    m_availabilityEndTime = newer.m_availabilityEndTime;
    m_mediaPresentationDuration = newer.m_mediaPresentationDuration;
    m_minimumUpdatePeriod = newer.m_minimumUpdatePeriod;
    m_timeShiftBufferDepth = newer.m_timeShiftBufferDepth;
}

// Marks the Periods that have slid out of the manifest, and answers how many they are.
size_t MpdContainer::retirePeriodsBefore(Period& firstListed)
{
    size_t count = 0;
    while (count < m_periods.size() && m_periods[count]->m_start < firstListed.m_start) {
        m_periods[count++]->m_inCurrentMpd = false;
    }
    if (count == 0) return 0;

    // No refresh will give this Period an end any more, and without one it would hide every later Period.
    Period& previous = *m_periods[count - 1];
    if (previous.m_duration == kAbsentTime) {
        previous.endAtLatest(firstListed.m_start);
        previous.closeTimelines();
    }
    // Continuity is part of a set's identity, and the refreshed manifest alone cannot tell it for its first Period.
    for (const auto& set : firstListed.m_adaptationSets) {
        set->m_isPeriodContinue = checkPeriodContinue(set->m_properties, previous.m_id);
    }
    return count;
}

void MpdContainer::forgetOldPeriodsBefore(int64_t startMs)
{
    constexpr std::ptrdiff_t kKeptOldPeriods = 100;
    const auto firstNeeded = std::find_if(m_periods.begin(), m_periods.end(), [startMs](const auto& period) {
        return period->m_inCurrentMpd || period->m_start >= startMs;
    });
    if (firstNeeded - m_periods.begin() > kKeptOldPeriods + 1)
        m_periods.erase(m_periods.begin() + 1, firstNeeded - kKeptOldPeriods);
}

void MpdContainer::forgetSegmentsBefore(int64_t timeMs)
{
    for (const auto& period : m_periods) {
        if (period->m_start >= timeMs) break;
        const int64_t timeInPeriodUs = mpdmodel::msToUs(timeMs) - period->startUs();
        period->forEachRepresentation(
            [timeInPeriodUs](Representation& representation) { representation.forgetSegmentsBefore(timeInPeriodUs); });
    }
}

void MpdContainer::erasePeriodsFrom(size_t index)
{
    for (size_t i = index; i < m_periods.size(); ++i) {
        Period& period = *m_periods[i];
        period.m_inCurrentMpd = false;
        period.forEachRepresentation([](Representation& representation) { representation.m_removed = true; });
        period.clearAllRepresentationPointers();
    }
    m_periods.resize(index);
}

void MpdContainer::updateBaseURLs(const std::vector<BaseURLType>& states)
{
    for (const auto& period : m_periods) {
        period->forEachRepresentation(
            [&](Representation& representation) { BaseURLType::updateBaseURLs(representation.m_baseURLs, states); });
    }
}
