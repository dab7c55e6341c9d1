/*
 * Answers segment queries for media described as one indexed file, as a list or as a template. The
 * single file searches the references given to addSubSegments and has no segments before that
 * call. The list and template kinds leave numbers and times to their description and share the
 * code that resolves a reference against the selected base URL. A template refresh is dispatched
 * on the newer object's type and ends in a timeline merge.
 */
#include "mpd/model/MpdRepresentation.h"

#include <algorithm>
#include <limits>

#include "mpd/model/MpdArithmetic.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"
#include "util/DashUrlUtil.h"

using Dashcommon::MaskSecrets;

namespace {

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// The upper bound is tested by subtraction, as offset plus size could itself overflow. A size of 0
// is refused because such a range has no last byte.
bool namesBytes(const SubSegment& subSegment)
{
    return subSegment.m_offset >= 0 && subSegment.m_size > 0 &&
           subSegment.m_size <= std::numeric_limits<int64_t>::max() - subSegment.m_offset;
}

}  // namespace

// Reached when the refreshed Representation is not a template: the previous one keeps its state
// and only a log line is written.
void Representation::updatePreviousRepresentation(SegmentTemplateRepresentation* /*previous*/) const
{
    DASH_LOG("representation type error");
}

void Representation::copyListsTo(SegmentInfo& info) const
{
    info.m_contentProtections = m_contentProtections;
    info.m_baseURLs = m_baseURLs;
}

int32_t SingleSegmentRepresentation::getSegmentNum(int64_t timeUs, int64_t periodDurUs) const
{
    const auto startUsOf = [this](int64_t num) { return getSegmentTimeUs(static_cast<int32_t>(num)); };
    return static_cast<int32_t>(mpdmodel::searchSegment(0, getLastSegmentNum(periodDurUs), timeUs, startUsOf));
}

int32_t SingleSegmentRepresentation::getLastSegmentNum(int64_t /*periodDurUs*/) const
{
    // Three references give 2, and an empty table gives -1, so the search range is then empty.
    return static_cast<int32_t>(m_subSegments.size()) - 1;
}

bool SingleSegmentRepresentation::hasSegment(int32_t num) const
{
    return num >= 0 && static_cast<size_t>(num) < m_subSegments.size();
}

int64_t SingleSegmentRepresentation::getSegmentTimeUs(int32_t num) const
{
    // 0 is also the start of a segment at the Period's beginning, so only hasSegment tells a
    // missing number from that one.
    return hasSegment(num) ? mpdmodel::clampTime(m_subSegments[num].m_startUs) : 0;
}

int64_t SingleSegmentRepresentation::getSegmentDurationUs(int32_t num, int64_t /*periodDurUs*/) const
{
    return hasSegment(num) ? mpdmodel::clampTime(m_subSegments[num].m_durationUs) : 0;
}

bool SingleSegmentRepresentation::getInitialization(SegmentInfo& info)
{
    info.m_url = selectBaseUrl().m_url;
    // An Initialization element takes precedence even if its range is empty; the derived range
    // serves only when there is no element.
    if (RangedUrl initialization; m_segmentBase.getInitialization(initialization)) {
        info.m_range = initialization.m_range;
        DASH_LOG("SegmentBase Initialization range exsits [%s]", info.m_range.c_str());
    } else {
        // Stays empty until addSubSegments has received an index with a leading initialisation
        // part, so without an element the index has to be loaded first.
        info.m_range = m_initRange;
        DASH_LOG("SegmentBase Initialization range using derived one [%s]", info.m_range.c_str());
    }
    if (info.m_range.empty()) {
        DASH_LOG("FATAL error, no initialze range indicated");
        return false;
    }
    copyListsTo(info);
    return true;
}

bool SingleSegmentRepresentation::getMediaSegment(int32_t num, SegmentInfo& info)
{
    if (!hasSegment(num) || !namesBytes(m_subSegments[num])) return false;
    info.m_url = selectBaseUrl().m_url;
    info.m_range = Dashcommon::buildRangeStringWithStartAndSize(m_subSegments[num].m_offset, m_subSegments[num].m_size);
    copyListsTo(info);
    return true;
}

void SingleSegmentRepresentation::getIndex(SegmentInfo& info)
{
    info.m_url = selectBaseUrl().m_url;
    // Without an Initialization element the file is read from its start, to learn where that part ends.
    info.m_range = m_segmentBase.m_hasInitialization ? m_segmentBase.getIndexRange() : std::string();
    copyListsTo(info);
    DASH_LOG("getIndex indexUrl[%s], indexRange[%s]", MaskSecrets(info.m_url).c_str(), info.m_range.c_str());
}

void SingleSegmentRepresentation::addSubSegments(std::vector<SubSegment>& subSegments)
{
    // The initialisation part is recognised only at the front. Once it is removed, the first media
    // reference becomes segment 0; left in, it would shift every number by one.
    if (!subSegments.empty() && subSegments.front().m_isInitPart) {
        const int64_t size = subSegments.front().m_size;
        if (size > 0) m_initRange = Dashcommon::buildRangeStringWithStartAndSize(0, size);
        subSegments.erase(subSegments.begin());
    }
    // Periods may share one file, each from where its presentationTimeOffset lies in the media.
    m_subSegments = subSegments;
    // With an offset of 10 s, a reference at 12 s in the media starts at 2 s in the Period. Only
    // the member copy is shifted; the caller's vector keeps media times.
    const int64_t offsetUs = getPresentationTimeOffsetUs();
    for (SubSegment& subSegment : m_subSegments)
        subSegment.m_startUs = mpdmodel::clampTime(Dashcommon::SaturatingSub(subSegment.m_startUs, offsetUs));
    // Set even when no reference is left: it tells that an index was taken over, not that there
    // are segments.
    m_sidxLoaded = true;

    int64_t longestUs = 0;
    for (const SubSegment& subSegment : m_subSegments) longestUs = std::max(longestUs, subSegment.m_durationUs);
    m_maxSegmentDurationMs = static_cast<float>(longestUs / Dashcommon::kUsPerMs);
}

int32_t MultiSegmentRepresentation::getSegmentNum(int64_t timeUs, int64_t periodDurUs) const
{
    // description() is the derived class's own list or template seen through its base, so these
    // forwarding methods need no knowledge of the kind.
    return description().getSegmentNum(timeUs, periodDurUs);
}

int32_t MultiSegmentRepresentation::getLastSegmentNum(int64_t periodDurUs) const
{
    return description().getLastSegmentNum(periodDurUs);
}

bool MultiSegmentRepresentation::hasSegment(int32_t num) const
{
    return description().hasSegment(num);
}

int64_t MultiSegmentRepresentation::getSegmentTimeUs(int32_t num) const
{
    return description().getSegmentTimeUs(num);
}

int64_t MultiSegmentRepresentation::getSegmentDurationUs(int32_t num, int64_t periodDurUs) const
{
    return description().getSegmentDurationUs(num, periodDurUs);
}

float MultiSegmentRepresentation::getMaxSegmentDuration() const
{
    return description().getMaxSegmentDuration();
}

int64_t MultiSegmentRepresentation::getPresentationTimeOffsetUs() const
{
    return description().presentationTimeOffsetUs();
}

bool MultiSegmentRepresentation::isSegmentTimeLine() const
{
    const bool hasTimeline = description().checkIfContainSegmentTimeline();
    DASH_LOG("Debug:checkIfContainSegmentTimeline[%d]", hasTimeline);
    return hasTimeline;
}

bool MultiSegmentRepresentation::isLowLatency()
{
    DASH_LOG("isLowLatency");
    // Both conditions are needed: an offset of 1.5 s with complete segments is not low latency,
    // nor is an incomplete segment without an offset. The calls are virtual, so a template's own
    // getAvailabilityTimeComplete is used.
    return getAvailabilityTimeOffset() != 0.0 && !getAvailabilityTimeComplete();
}

double MultiSegmentRepresentation::getAvailabilityTimeOffset()
{
    // The two offsets add up: 1.5 s on the description and 0.5 s on the base URL give 2 s.
    // Selecting the base URL may choose one, which is why this method is not const.
    const double own = description().m_availabilityTimeOffset;
    const double ofBaseUrl = selectBaseUrl().m_availabilityTimeOffset;
    DASH_LOG("availabilityTimeOffset segment[%f] baseUrl[%f] sum[%f]", own, ofBaseUrl, own + ofBaseUrl);
    return own + ofBaseUrl;
}

bool MultiSegmentRepresentation::getAvailabilityTimeComplete()
{
    // One side saying that segments are incomplete is enough to make the answer false.
    return selectBaseUrl().m_availabilityTimeComplete && description().m_availabilityTimeComplete;
}

std::string MultiSegmentRepresentation::resolveInto(SegmentInfo& info, const std::string& refUrl)
{
    std::string baseUrl = selectBaseUrl().m_url;
    // m_range is not written here: the list kind fills it itself, and with a template it stays as
    // the caller passed it.
    info.m_url = Dashcommon::UrlResolve(baseUrl, refUrl);
    info.m_refUrl = refUrl;
    copyListsTo(info);
    return baseUrl;
}

void MultiSegmentRepresentation::resolveInitializationInto(SegmentInfo& info, const std::string& refUrl)
{
    const std::string baseUrl = resolveInto(info, refUrl);
    DASH_LOG("getInitialization baseUrl[%s], refUrl[%s], initUrl[%s]", MaskSecrets(baseUrl).c_str(),
             MaskSecrets(refUrl).c_str(), MaskSecrets(info.m_url).c_str());
}

bool SegmentListRepresentation::getInitialization(SegmentInfo& info)
{
    std::string refUrl;
    std::string range;
    m_segmentList.getInitializationRefUrl(refUrl, range);
    // A range without a URL is still usable, since the empty reference resolves to the base URL
    // and the range picks the bytes within it. Only when both are empty is there nothing to fetch.
    if (refUrl.empty() && range.empty()) return false;
    info.m_range = range;
    resolveInitializationInto(info, refUrl);
    return true;
}

bool SegmentListRepresentation::getMediaSegment(int32_t num, SegmentInfo& info)
{
    std::string refUrl;
    // The range goes straight into `info`, yet a missing segment leaves it untouched, because the
    // description checks the number before it writes.
    if (!m_segmentList.getSegmentRefUrl(num, refUrl, info.m_range)) return false;
    const std::string baseUrl = resolveInto(info, refUrl);
    DASH_LOG("getMediaSegment baseUrl[%s], refUrl[%s], segmentUrl[%s], segmentRange[%s]", MaskSecrets(baseUrl).c_str(),
             MaskSecrets(refUrl).c_str(), MaskSecrets(info.m_url).c_str(), info.m_range.c_str());
    return true;
}

bool SegmentTemplateRepresentation::getInitialization(SegmentInfo& info)
{
    const std::string refUrl = m_segmentTemplate.getInitializationRefUrl(m_id, m_bandwidth);
    // An empty result is refused as in getMediaSegment; otherwise the base URL would be fetched as
    // the initialisation segment.
    if (refUrl.empty()) return false;
    resolveInitializationInto(info, refUrl);
    return true;
}

bool SegmentTemplateRepresentation::getMediaSegment(int32_t num, SegmentInfo& info)
{
    // An empty reference would resolve to the base URL itself, and every segment would be that one file.
    const std::string refUrl = m_segmentTemplate.getSegmentRefUrl(m_id, m_bandwidth, num);
    if (refUrl.empty()) return false;
    const std::string baseUrl = resolveInto(info, refUrl);
    DASH_LOG("getMediaSegment baseUrl[%s], refUrl[%s], segmentUrl[%s]", MaskSecrets(baseUrl).c_str(),
             MaskSecrets(refUrl).c_str(), MaskSecrets(info.m_url).c_str());
    return true;
}

bool SegmentTemplateRepresentation::isLowLatency()
{
    const bool lowLatency = MultiSegmentRepresentation::isLowLatency();
    DASH_LOG("isLowLatency leave ret[%s]", boolText(lowLatency));
    return lowLatency;
}

bool SegmentTemplateRepresentation::getAvailabilityTimeComplete()
{
    DASH_LOG("getAvailabilityTimeComplete");
    DASH_LOG("getAvailabilityTimeComplete flag2[%s]", boolText(selectBaseUrl().m_availabilityTimeComplete));
    const bool complete = MultiSegmentRepresentation::getAvailabilityTimeComplete();
    DASH_LOG("getAvailabilityTimeComplete end [%s]", boolText(complete));
    return complete;
}

void SegmentTemplateRepresentation::updateWithNewRepresentation(const Representation* newer)
{
    if (!newer) {
        DASH_LOG("no representation error");
        return;
    }
    // The call goes to the newer object so that its dynamic type decides: a template merges its
    // timeline into this one, while another kind ends in the base method, which changes nothing.
    newer->updatePreviousRepresentation(this);
}

void SegmentTemplateRepresentation::updatePreviousRepresentation(SegmentTemplateRepresentation* previous) const
{
    // Only the template's timeline, and its start number if the old timeline was empty, are
    // carried over; id, bandwidth and base URLs stay those of `previous`.
    previous->m_segmentTemplate.updateSegmentTimeline(m_segmentTemplate);
}
