/*
 * Maps segment numbers to times, durations and reference URLs, and creates the Representation that
 * fits each description. For lists and templates, findSegmentTimeUs is the centre: hasSegment,
 * getSegmentTimeUs and the search in getSegmentNum all rest on it, and canBeTimed guards it
 * against unusable descriptions. A timeline entry is found at the number minus m_startNumber.
 * Entries forgotten at the front still count in that index, so later numbers stay valid while a
 * live timeline moves on.
 */
#include "mpd/model/MpdSegmentBase.h"

#include <algorithm>
#include <limits>

#include "mpd/model/MpdArithmetic.h"
#include "mpd/model/MpdRepresentation.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"

using Dashcommon::kUsPerSecond;
using Dashcommon::Rescale;
using mpdmodel::clampTime;

namespace {

constexpr int64_t kMaxSegmentNumber = std::numeric_limits<int32_t>::max();

// The least number of timescale units that covers a Period.
int64_t periodLength(int64_t periodDurUs, int64_t timescale)
{
    // At timescale 1000, 2000001 us is 2000.001 units and becomes 2001, so the Period's tail is
    // not lost.
    return Rescale(periodDurUs, timescale, kUsPerSecond, Dashcommon::Rounding::AwayFromZero);
}

}  // namespace

const SingleSegmentBase* SegmentBase::asSingleSegmentBase(const SegmentBase* description)
{
    // Null is passed on as null, so callers can cast an optional description without testing it
    // first.
    return description ? description->asSingleSegmentBaseImpl() : nullptr;
}

const SegmentTemplate* SegmentBase::asSegmentTemplate(const SegmentBase* description)
{
    return description ? description->asSegmentTemplateImpl() : nullptr;
}

const SegmentList* SegmentBase::asSegmentList(const SegmentBase* description)
{
    return description ? description->asSegmentListImpl() : nullptr;
}

bool SegmentBase::getInitialization(RangedUrl& out) const
{
    // `out` keeps its old content when there is no Initialization.
    if (m_hasInitialization) out = m_initialization;
    return m_hasInitialization;
}

// Scaled as the times of a segment index are, so that a reference that begins where the Period does counts from 0.
int64_t SegmentBase::presentationTimeOffsetUs() const
{
    const auto offset = Dashcommon::SaturateCast<int64_t>(m_presentationTimeOffset);
    // An offset of 900000 at timescale 90000 gives 10000000 us.
    return clampTime(Dashcommon::scaleLargeTimestamp(offset, kUsPerSecond, m_timescale));
}

std::unique_ptr<SegmentBase> SingleSegmentBase::clone() const
{
    return std::make_unique<SingleSegmentBase>(*this);
}

std::unique_ptr<Representation> SingleSegmentBase::createRepresentation() const
{
    // The Representation copies the description into a member, so it does not depend on this
    // object's lifetime.
    return std::make_unique<SingleSegmentRepresentation>(this);
}

bool MultiSegmentBase::canBeTimed() const
{
    const bool hasTimes = usesTimeline() ? !m_segmentTimeline.empty() : m_duration > 0;
    // The last test refuses a start number outside the int32_t range: 3000000000 is clamped to
    // 2147483647 and no longer equals itself.
    return hasTimes && m_timescale > 0 && m_startNumber == getFirstSegmentNum();
}

int32_t MultiSegmentBase::getFirstSegmentNum() const
{
    return static_cast<int32_t>(std::clamp<int64_t>(m_startNumber, 0, kMaxSegmentNumber));
}

int32_t MultiSegmentBase::lastOf(int64_t segmentCount) const
{
    // With start number 1, ten segments give 10 and none gives 0, one below the first number. A
    // description that cannot be timed counts as having none.
    const int64_t count = canBeTimed() ? segmentCount : 0;
    return Dashcommon::SaturateCast<int32_t>(Dashcommon::SaturatingAdd(getFirstSegmentNum(), count - 1));
}

std::optional<int64_t> MultiSegmentBase::findSegmentTimeUs(int64_t num) const
{
    if (!canBeTimed() || num < firstNumber()) return std::nullopt;
    const int64_t index = num - m_startNumber;
    int64_t start = 0;
    if (usesTimeline()) {
        // An index past the end answers with the last entry's start, so hasSegment has to check
        // the timeline's size separately.
        start = m_segmentTimeline[std::min(index, m_segmentTimeline.size() - 1)].m_startTime;
    } else if (__builtin_mul_overflow(index, m_duration, &start)) {
        return std::nullopt;
    }
    const int64_t startUs = Dashcommon::scaleLargeTimestamp(start, kUsPerSecond, m_timescale);
    // A time out of range is refused rather than clamped, or many far numbers would share one
    // start time.
    if (startUs != clampTime(startUs)) return std::nullopt;
    return startUs;
}

bool MultiSegmentBase::hasSegment(int32_t num) const
{
    return findSegmentTimeUs(num) && (!usesTimeline() || num - m_startNumber < m_segmentTimeline.size());
}

int64_t MultiSegmentBase::getSegmentTimeUs(int32_t num) const
{
    // A timeline skips the hasSegment test: with start number 1 and three entries, number 7 gets
    // the third entry's start. A forgotten number gets 0.
    return usesTimeline() || hasSegment(num) ? findSegmentTimeUs(num).value_or(0) : 0;
}

// A common duration is searched too. Dividing by it in whole microseconds would drift by minutes in a live
// presentation that counts from 1970, and would not always undo getSegmentTimeUs.
int32_t MultiSegmentBase::getSegmentNum(int64_t timeUs, int64_t periodDurUs) const
{
    if (!canBeTimed()) return kNoSegment;
    // One beyond the largest usable number, so that a search running off the end is recognised
    // below and becomes kNoSegment.
    int64_t last = kMaxSegmentNumber + 1;
    if (usesTimeline()) last = lastOf(m_segmentTimeline.size());
    // A list ends where the shorter of its timeline and its URLs does.
    if (asSegmentList(this)) last = std::min<int64_t>(last, getLastSegmentNum(periodDurUs));
    const int64_t num = mpdmodel::searchSegment(firstNumber(), last, clampTime(timeUs), [this](int64_t candidate) {
        // Numbers without a time sort as latest, which keeps the start times ascending for the
        // search.
        return findSegmentTimeUs(candidate).value_or(std::numeric_limits<int64_t>::max());
    });
    return num <= kMaxSegmentNumber && hasSegment(static_cast<int32_t>(num)) ? static_cast<int32_t>(num) : kNoSegment;
}

int64_t MultiSegmentBase::getSegmentDurationUs(int32_t num, int64_t periodDurUs) const
{
    if (!hasSegment(num)) {
        if (usesTimeline()) {
            DASH_LOG(
                "Debug:now visit element is outof bounds,return 0 value purpose is to access the next live media data");
        }
        return 0;
    }
    // Without a timeline, the last segment fills the rest of the Period: in a 10 s Period with 4 s
    // segments numbered from 1, number 3 starts at 8 s and lasts 2 s. If the Period's end is
    // unknown, the nominal duration applies.
    if (!usesTimeline() && num == getLastSegmentNum(periodDurUs)) {
        const int64_t restOfPeriodUs = clampTime(periodDurUs) - getSegmentTimeUs(num);
        if (restOfPeriodUs > 0) return restOfPeriodUs;
    }
    const int64_t duration = usesTimeline() ? m_segmentTimeline[num - m_startNumber].m_duration : m_duration;
    return clampTime(Rescale(duration, kUsPerSecond, m_timescale));
}

float MultiSegmentBase::getMaxSegmentDuration() const
{
    const int64_t duration = usesTimeline() ? m_segmentTimeline.maxDuration() : m_duration;
    return static_cast<float>(Rescale(duration, Dashcommon::kMsPerSecond, m_timescale));
}

int64_t MultiSegmentBase::firstNumber() const
{
    // With start number 5 and three entries forgotten, the first number that can be addressed is
    // 8.
    return usesTimeline() ? m_startNumber + m_segmentTimeline.firstIndex() : m_startNumber;
}

void MultiSegmentBase::closeTimeline(int64_t periodDurUs)
{
    m_segmentTimeline.closeAt(periodLength(periodDurUs, m_timescale));
}

std::unique_ptr<SegmentBase> SegmentList::clone() const
{
    return std::make_unique<SegmentList>(*this);
}

std::unique_ptr<Representation> SegmentList::createRepresentation() const
{
    return std::make_unique<SegmentListRepresentation>(this);
}

int32_t SegmentList::getLastSegmentNum(int64_t /*periodDurUs*/) const
{
    return lastOf(static_cast<int64_t>(m_segmentURLs.size()));
}

bool SegmentList::hasSegment(int32_t num) const
{
    return MultiSegmentBase::hasSegment(num) && num - m_startNumber < static_cast<int64_t>(m_segmentURLs.size());
}

bool SegmentList::getSegmentRefUrl(int32_t num, std::string& media, std::string& mediaRange) const
{
    if (!hasSegment(num)) return false;
    // hasSegment has ruled out numbers below m_startNumber and past the last URL, so the index is
    // in range.
    const SegmentURLType& entry = m_segmentURLs[static_cast<size_t>(num - m_startNumber)];
    media = entry.m_media;
    mediaRange = entry.m_mediaRange;
    return true;
}

void SegmentList::getInitializationRefUrl(std::string& url, std::string& range) const
{
    url = m_initialization.m_sourceURL;
    range = m_initialization.m_range;
}

std::unique_ptr<SegmentBase> SegmentTemplate::clone() const
{
    return std::make_unique<SegmentTemplate>(*this);
}

std::unique_ptr<Representation> SegmentTemplate::createRepresentation() const
{
    return std::make_unique<SegmentTemplateRepresentation>(this);
}

int32_t SegmentTemplate::getLastSegmentNum(int64_t periodDurUs) const
{
    // A timeline knows its last entry without the Period's duration, so this comes before the test
    // for an unknown end.
    if (m_hasSegmentTimeline) return lastOf(m_segmentTimeline.size());
    // Without a timeline this also ensures a positive m_duration, which the division below needs.
    if (!canBeTimed()) return lastOf(0);
    if (periodDurUs < 0) return kNoSegment;
    // Counted in timescale units: a duration cut to whole microseconds would yield one segment too many.
    return lastOf(Dashcommon::ceilDivide(periodLength(periodDurUs, m_timescale), m_duration));
}

std::string SegmentTemplate::getSegmentRefUrl(const std::string& representationId, uint32_t bandwidth,
                                              int32_t num) const
{
    if (!hasSegment(num)) return {};
    int64_t time = 0;
    if (!m_segmentTimeline.empty()) {
        const int64_t last = m_segmentTimeline.size() - 1;
        // The URL takes the entry's m_t, whereas the timing above uses m_startTime. Without a
        // timeline the time passed is 0.
        time = m_segmentTimeline[std::clamp(num - m_startNumber, m_segmentTimeline.firstIndex(), last)].m_t;
    }
    return m_mediaTemplate.buildUrl(representationId, num, bandwidth, static_cast<uint64_t>(time));
}

std::string SegmentTemplate::getInitializationRefUrl(const std::string& representationId, uint32_t bandwidth) const
{
    return m_initializationTemplate.buildUrl(representationId, 0, bandwidth, 0);
}

void SegmentTemplate::updateSegmentTimeline(const SegmentTemplate& newer)
{
    // The start number is adopted only while no entry has been numbered by the old one; later it
    // must stay, or numbers in use would name other segments. The test precedes the merge, which
    // may fill the timeline.
    if (m_segmentTimeline.empty() && !newer.m_segmentTimeline.empty()) m_startNumber = newer.m_startNumber;
    m_segmentTimeline.merge(newer.m_segmentTimeline);
}

void SegmentTemplate::forgetSegmentsBefore(int64_t timeUs)
{
    // The time is converted to timescale units, in which the timeline counts. m_startNumber does
    // not move; firstNumber follows the timeline's first index instead.
    if (usesTimeline() && timeUs > 0) m_segmentTimeline.forgetBefore(Rescale(timeUs, m_timescale, kUsPerSecond));
}
