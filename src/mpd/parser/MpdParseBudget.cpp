// The limits of one parse, and what a copy of each inherited record costs.
#include "mpd/parser/MpdParseBudget.h"

namespace mpdparser {
namespace {

// With the XML tree and the records themselves, a manifest of 1 MB stays well below 256 MB.
constexpr uint64_t kBaseBytes = 80 * 1024 * 1024;
constexpr uint64_t kBytesPerTextByte = 8;

// Compares before it subtracts, because the unsigned remainder would otherwise wrap round to a
// huge budget. Spending exactly what is left is allowed. On a throw the remainder is unchanged.
void Spend(uint64_t& left, uint64_t amount)
{
    if (amount > left) throw BudgetExceeded();
    left -= amount;
}

// Adds up the lengths of the given strings in 64 bits. At least one argument is required, since a
// fold over + has no value for an empty pack.
template <typename... Texts>
uint64_t TextBytes(const Texts&... texts)
{
    return (uint64_t{texts.size()} + ...);
}

// Counts the fixed size of each record plus what `heapBytes` reports for it. The callback must
// therefore leave out sizeof(Record), or it would be counted twice. An empty list costs nothing.
template <typename Record, typename HeapBytes>
uint64_t ListBytes(const std::vector<Record>& list, HeapBytes heapBytes)
{
    uint64_t bytes = 0;
    for (const Record& record : list) bytes += sizeof(Record) + heapBytes(record);
    return bytes;
}

uint64_t ProtectionBytes(const ContentProtection_t& cp)
{
    return TextBytes(cp.m_schemeIdUri, cp.m_value, cp.m_schemeInformation, cp.m_license, cp.m_content, cp.m_prheader,
                     cp.m_pro, cp.m_pssh);
}

// Ad events are counted by their fixed size alone, plain events with their message text as well,
// since that can be long.
uint64_t EventStreamBytes(const EventStreamType& stream)
{
    return TextBytes(stream.m_schemeIdUri, stream.m_value) + stream.m_adEvents.size() * sizeof(ADEvent) +
           ListBytes(stream.m_events, [](const MPDEventType& event) { return event.m_messageData.size(); });
}

// Lists and templates are the kinds that carry a timeline; for other descriptions the answer is
// null and no timeline is charged.
const SegmentTimeline* TimelineOf(const SegmentBase* description)
{
    if (const SegmentList* list = SegmentBase::asSegmentList(description)) return &list->m_segmentTimeline;
    if (const SegmentTemplate* pattern = SegmentBase::asSegmentTemplate(description))
        return &pattern->m_segmentTimeline;
    return nullptr;
}

}  // namespace

// The allowance grows with the document: a text of 1,000,000 bytes gets 83,886,080 + 8,000,000 =
// 91,886,080 bytes.
ParseBudget::ParseBudget(size_t textBytes) : m_bytesLeft(kBaseBytes + kBytesPerTextByte * textBytes) {}

void ParseBudget::SpendBytes(uint64_t bytes)
{
    Spend(m_bytesLeft, bytes);
}

void ParseBudget::SpendOnCopy(const std::vector<BaseURLType>& baseUrls)
{
    SpendBytes(ListBytes(baseUrls, [](const BaseURLType& url) { return TextBytes(url.m_url, url.m_serviceLocation); }));
}

// Charges the strings and lists that a child takes over from its parent. A new list or string in
// RepresentationBase has to be added here, or its copies go uncounted. The parts are charged one
// by one, so a throw can leave the earlier ones spent.
void ParseBudget::SpendOnCopy(const RepresentationBase& common)
{
    SpendBytes(TextBytes(common.m_mimeType, common.m_codecs, common.m_audioSamplingRate, common.m_sar));
    SpendBytes(ListBytes(common.m_contentProtections, ProtectionBytes));
    SpendBytes(ListBytes(common.m_inbandEventStreams, EventStreamBytes));
    SpendBytes(ListBytes(common.m_audioChannelConfigurations, [](const AudioChannelConfiguration_t& channels) {
        return TextBytes(channels.m_schemeIdUri, channels.m_value);
    }));
}

void ParseBudget::SpendOnCopy(const SegmentBase* description)
{
    if (!description) return;
    // Every kind of description has an Initialization, so it is charged before the kinds are told
    // apart.
    SpendBytes(TextBytes(description->m_initialization.m_sourceURL, description->m_initialization.m_range));
    if (const SegmentTimeline* timeline = TimelineOf(description)) SpendBytes(timeline->memoryBytes());

    // Adds what is particular to each kind. Lists and templates have had their timeline charged
    // above, so only their URLs or patterns remain.
    if (const SingleSegmentBase* single = SegmentBase::asSingleSegmentBase(description)) {
        SpendBytes(single->m_indexRange.size());
    } else if (const SegmentList* list = SegmentBase::asSegmentList(description)) {
        SpendBytes(ListBytes(list->m_segmentURLs,
                             [](const SegmentURLType& url) { return TextBytes(url.m_media, url.m_mediaRange); }));
    } else if (const SegmentTemplate* pattern = SegmentBase::asSegmentTemplate(description)) {
        SpendBytes(TextBytes(pattern->m_mediaTemplate.getStringPattern(),
                             pattern->m_initializationTemplate.getStringPattern()));
    }
}

}  // namespace mpdparser
