// SegmentBase, SegmentList and SegmentTemplate. Each starts as a copy of the inherited description, if that is of the
// same kind, and what the element says overrides it.
#include "mpd/parser/MpdReaders.h"
#include "util/DashDatetime.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// The first S among `node` and the siblings after it, or null.
xmlNode* FirstEntryFrom(xmlNode* node)
{
    while (node && NameOf(node) != "S") node = xmlNextElementSibling(node);
    return node;
}

// How many segments of duration `d` begin between `t` and the start of the next S; none when that names no start.
uint64_t CountUpTo(xmlNode* nextEntry, int64_t t, uint64_t d)
{
    int64_t end = 0;
    xmlparser_get_prop_int64(nextEntry, "t", &end, t);
    return d != 0 && end > t ? (static_cast<uint64_t>(end) - static_cast<uint64_t>(t) - 1) / d + 1 : 0;
}

// One line for each S, not for each segment, so that the log grows with the manifest's text and not with the length
// of its time-shift window. `r` is the number of repeats that the S stands for.
void LogEntry(int64_t t, uint64_t d, int64_t r, uint64_t presentationTimeOffset)
{
    DASH_LOG("Debug:tmpNode.m_t[%" PRId64 "] m_startTime[%" PRId64 "] m_duration[%" PRId64 "] r[%" PRId64 "]", t,
             static_cast<int64_t>(static_cast<uint64_t>(t) - presentationTimeOffset), static_cast<int64_t>(d), r);
}

// The timeline holds an S as a run, whatever its repeat count, so its cost is in the text that holds it.
void mpdparser_parse_segment_timeline(SegmentTimeline& timeline, uint64_t presentationTimeOffset, xmlNode* node)
{
    int64_t t = 0;
    xmlNode* next = FirstEntryFrom(xmlFirstElementChild(node));
    while (xmlNode* entry = next) {
        next = FirstEntryFrom(xmlNextElementSibling(entry));
        uint64_t d = 0;
        int32_t r = 0;
        xmlparser_get_prop_int64(entry, "t", &t, t);
        xmlparser_get_prop_uint64(entry, "d", &d, 0);
        xmlparser_get_prop_int32(entry, "r", &r, 0);
        if (r < 0 && !next) {
            LogEntry(t, d, r, presentationTimeOffset);
            return timeline.appendOpenEnded(t, d, presentationTimeOffset);
        }

        const uint64_t count = r < 0 ? CountUpTo(next, t, d) : static_cast<uint64_t>(r) + 1;
        // Going on past segments whose times cannot be held would give the later ones the wrong numbers.
        if (count > 0 && !timeline.append(t, d, count, presentationTimeOffset)) return;
        LogEntry(t, d, static_cast<int64_t>(count) - 1, presentationTimeOffset);
        t += static_cast<int64_t>(d * count);
    }
}

void mpdparser_parse_url_type_node(RangedUrl& url, xmlNode* node)
{
    xmlparser_get_prop_string(node, "sourceURL", url.m_sourceURL);
    xmlparser_get_prop_string(node, "range", url.m_range);
}

void mpdparser_parse_segment_url(SegmentURLType& url, xmlNode* node)
{
    xmlparser_get_prop_string(node, "media", url.m_media);
    xmlparser_get_prop_string(node, "mediaRange", url.m_mediaRange);
}

template <typename Description>
void Inherit(Description& description, const Description* inherited, ParseBudget& budget)
{
    if (!inherited) return;
    budget.SpendOnCopy(inherited);
    description = *inherited;
}

// What all three kinds have.
void ReadCommonPart(SegmentBase& description, xmlNode* node)
{
    uint32_t timescale = 0;
    if (xmlparser_get_prop_uint32(node, "timescale", &timescale, 0)) description.m_timescale = timescale;
    xmlparser_get_prop_uint64(node, "presentationTimeOffset", &description.m_presentationTimeOffset,
                              description.m_presentationTimeOffset);

    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) != "Initialization" && NameOf(child) != "Initialisation") continue;
        mpdparser_parse_url_type_node(description.m_initialization, child);
        description.m_hasInitialization = true;
    }
}

// Some packagers write an xs:duration here, which counts in whole seconds.
void ReadSegmentDuration(MultiSegmentBase& description, xmlNode* node)
{
    uint32_t duration = 0;
    if (!xmlparser_get_prop_uint32(node, "duration", &duration, 0)) return;
    int64_t durationMs = 0;
    if (duration == 0) xmlparser_get_prop_duration(node, "duration", &durationMs, 0);
    description.m_duration = duration != 0 ? duration : durationMs / kMsPerSecond;
}

// What the list and the template have.
void ReadMultiSegmentPart(MultiSegmentBase& description, xmlNode* node, ParseBudget& budget)
{
    const uint64_t inheritedOffset = description.m_presentationTimeOffset;
    ReadCommonPart(description, node);
    if (description.m_presentationTimeOffset != inheritedOffset) {
        budget.SpendBytes(description.m_segmentTimeline.memoryBytes());
        description.m_segmentTimeline.setPresentationTimeOffset(description.m_presentationTimeOffset);
    }

    xmlparser_get_prop_double(node, "availabilityTimeOffset", &description.m_availabilityTimeOffset,
                              description.m_availabilityTimeOffset);
    std::string complete;
    xmlparser_get_prop_string(node, "availabilityTimeComplete", complete);
    if (complete == "false") description.m_availabilityTimeComplete = false;

    ReadSegmentDuration(description, node);
    uint32_t startNumber = 0;
    if (xmlparser_get_prop_uint32(node, "startNumber", &startNumber, 0)) description.m_startNumber = startNumber;

    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) != "SegmentTimeline") continue;
        description.m_segmentTimeline.clear();
        description.m_hasSegmentTimeline = true;
        mpdparser_parse_segment_timeline(description.m_segmentTimeline, description.m_presentationTimeOffset, child);
    }
}

void mpdparser_parse_segmentbase(SingleSegmentBase& single, const SegmentBase* inherited, xmlNode* node,
                                 ParseBudget& budget)
{
    Inherit(single, SegmentBase::asSingleSegmentBase(inherited), budget);
    ReadCommonPart(single, node);
    if (xmlparser_get_prop_string(node, "indexRange", single.m_indexRange)) single.m_hasIndexRange = true;
}

void mpdparser_parse_segment_list(SegmentList& list, const SegmentBase* inherited, xmlNode* node, ParseBudget& budget)
{
    Inherit(list, SegmentBase::asSegmentList(inherited), budget);
    ReadMultiSegmentPart(list, node, budget);

    std::vector<SegmentURLType> urls;
    for (xmlNode* child : ChildElements(node))
        if (NameOf(child) == "SegmentURL") mpdparser_parse_segment_url(urls.emplace_back(), child);
    if (!urls.empty()) list.m_segmentURLs = std::move(urls);
}

void ReadPattern(UrlTemplate& urlTemplate, xmlNode* node, const char* attribute)
{
    std::string pattern;
    if (xmlparser_get_prop_string(node, attribute, pattern)) urlTemplate.setStringPattern(std::move(pattern));
}

void mpdparser_parse_segment_template(SegmentTemplate& segmentTemplate, const SegmentBase* inherited, xmlNode* node,
                                      ParseBudget& budget)
{
    Inherit(segmentTemplate, SegmentBase::asSegmentTemplate(inherited), budget);
    ReadMultiSegmentPart(segmentTemplate, node, budget);
    ReadPattern(segmentTemplate.m_mediaTemplate, node, "media");
    ReadPattern(segmentTemplate.m_initializationTemplate, node, "initialization");
}

}  // namespace

void LevelSegments::ReadIfDescription(xmlNode* node, ParseBudget& budget)
{
    const std::string_view name = NameOf(node);
    if (name == "SegmentBase") {
        mpdparser_parse_segmentbase(m_single, m_inherited, node, budget);
        m_own = &m_single;
    } else if (name == "SegmentList") {
        mpdparser_parse_segment_list(m_list, m_inherited, node, budget);
        m_own = &m_list;
    } else if (name == "SegmentTemplate") {
        mpdparser_parse_segment_template(m_template, m_inherited, node, budget);
        m_own = &m_template;
    }
}

}  // namespace mpdparser
