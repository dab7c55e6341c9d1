/*
 * Builds the linked lists of plain records through which the host learns of a stream's tracks and
 * Representations. Each public function selects its sets or Representations, appends a zeroed node
 * for each to a HostList, fills it and returns the head. The helpers rely on that zeroing: it
 * terminates copied texts and starts the counters at 0. When an allocation fails, the loop stops
 * and the nodes built so far are still returned.
 */
#include "presentation/AttributeRecords.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

#include "util/DashLog.h"
#include "util/DashStrutil.h"
#include "util/HostMemory.h"

namespace dashengine {

using Dashcommon::convNotEmptyDigitStringToUInt;

namespace {

constexpr std::string_view kRoleScheme = "urn:mpeg:dash:role:2011";
// Longer codec strings are cut in _StreamAttributes: "hvc1.2.4.L153.B0" becomes "hvc1.2.4.L153.".
// The entries of _StreamInfos use their whole field instead.
constexpr size_t kMaxAttributeCodecsLength = 14;

// Builds a list in order without walking it: m_end points to the link that the next node goes
// into, first m_head and then the last node's `next`. It has no destructor that frees nodes, since
// they belong to the host. Pass it by reference, because a copy's m_end would still point into the
// original.
template <typename Node>
class HostList {
public:
    // A zeroed node at the list's end, with `tailBytes` for its entries, or null without memory.
    Node* Append(size_t tailBytes = 0)
    {
        *m_end = Dashcommon::MakeHostRecordWithTail<Node>(tailBytes).release();
        Node* node = *m_end;
        // After a failed allocation m_end stays where it is, and the null just stored there ends
        // the list properly.
        if (node) m_end = &node->next;
        return node;
    }

    Node* Head() const { return m_head; }

private:
    Node* m_head = nullptr;
    Node** m_end = &m_head;
};

// The field is zeroed, so what is left of it terminates the text.
template <size_t kSize>
void CopyText(char (&field)[kSize], std::string_view text, size_t maxLength = kSize - 1)
{
    // Copies at most `maxLength` characters and writes no terminator, so `maxLength` must stay
    // below kSize and the field must not have been filled before. A field of 8 takes 7 characters.
    text.copy(field, maxLength);
}

std::string_view LanguageOf(const AdaptationSet& set)
{
    // The result is a view into the set or of the literal, so it must not outlive the set.
    return set.m_lang.empty() ? std::string_view("und") : set.m_lang;
}

// Keeps the Period's order, and a set's position in the result becomes the index that the host
// sees. That index depends on the filter: with a subtitle file followed by a Text set, the Text
// set is number 1 in ListTracks but 0 in ListTracksInFull.
std::vector<const AdaptationSet*> SetsOf(const Period* period, StreamType type, bool withSubtitleFiles)
{
    std::vector<const AdaptationSet*> sets;
    if (!period) return sets;
    for (const auto& set : period->m_adaptationSets) {
        const bool isFile = set->m_streamType == StreamType::SubtitleFile;
        if (set->m_streamType == type || (isFile && withSubtitleFiles)) sets.push_back(set.get());
    }
    return sets;
}

_StreamAttributes* AppendAttributes(HostList<_StreamAttributes>& list, size_t index, const AdaptationSet& set,
                                    StreamType type)
{
    _StreamAttributes* node = list.Append();
    if (!node) {
        DASH_LOG("malloc error, streamAttr incompleted");
        return nullptr;
    }
    CopyText(node->typeName, StreamTypeName(type));
    CopyText(node->language, LanguageOf(set));
    node->attrIndex = static_cast<uint32_t>(index);
    return node;
}

template <typename Record>
void FillNumbers(Record& record, const Representation& representation)
{
    record.bandwidth = representation.m_bandwidth;
    record.width = representation.m_width;
    record.height = representation.m_height;
    record.sampleRate = convNotEmptyDigitStringToUInt(representation.m_audioSamplingRate);
}

uint16_t ChannelsOf(const Representation& representation)
{
    const auto& configurations = representation.m_audioChannelConfigurations;
    // 0 tells the host that no channel configuration was given. Where there are several, the first
    // one counts.
    if (configurations.empty()) return 0;
    return static_cast<uint16_t>(convNotEmptyDigitStringToUInt(configurations.front().m_value));
}

void FillRoles(_StreamInfos& node, const AdaptationSet& set)
{
    for (const MpdDescriptorType& role : set.m_roles) {
        // Roles of other schemes are passed over, and so are those that come after the node's
        // fixed array is full.
        if (role.m_schemeIdUri != kRoleScheme || node.roleCount == std::size(node.roles)) continue;
        CopyText(node.roles[node.roleCount++], role.m_value);
    }
}

// The node must have been allocated with room for an entry per Representation, and its isCurrent
// must be set before this call, because the entries' flags depend on it.
void FillEntries(_StreamInfos& node, const AdaptationSet& set, const Representation* current)
{
    for (const auto& representation : CDashStream::sortedByBandwidth(set.m_representations)) {
        _StreamInfosEntry& entry = node.entries[node.repCount];
        // repCount serves as the write position and ends as the count, so entryIndex is the place
        // in the sorted order, starting at 0.
        entry.entryIndex = node.repCount++;
        FillNumbers(entry, *representation);
        CopyText(entry.codecs, representation->m_codecs.empty() ? set.m_codecs : representation->m_codecs);
        // By id and bandwidth: while a refresh is being announced, the stream still holds the copy that it replaced.
        entry.isCurrent = node.isCurrent && current && representation->m_id == current->m_id &&
                          representation->m_bandwidth == current->m_bandwidth;
    }
}

}  // namespace

_StreamAttributes* ListRepresentations(const CDashStream& stream, StreamType type)
{
    const AdaptationSet* set = stream.getCurAdaptationSet();
    if (!set) return nullptr;
    HostList<_StreamAttributes> list;
    const RepresentationList& representations = stream.getSortedRepresentations();
    for (size_t i = 0; i < representations.size(); ++i) {
        _StreamAttributes* node = AppendAttributes(list, i, *set, type);
        if (!node) break;
        FillNumbers(*node, *representations[i]);
        CopyText(node->codecs, representations[i]->m_codecs, kMaxAttributeCodecsLength);
        // Comparing addresses is enough here, since both sides come from the stream itself.
        node->isCurrent = representations[i].get() == stream.getCurRepresentation();
    }
    return list.Head();
}

_StreamAttributes* ListTracks(const Period* period, const CDashStream& stream, StreamType type)
{
    HostList<_StreamAttributes> list;
    const std::vector<const AdaptationSet*> sets = SetsOf(period, type, type == StreamType::Text);
    for (size_t i = 0; i < sets.size(); ++i) {
        const AdaptationSet& set = *sets[i];
        _StreamAttributes* node = AppendAttributes(list, i, set, type);
        if (!node) break;
        node->isCurrent = &set == stream.getCurAdaptationSet();
        node->audioDescription = set.m_hasAudioDescription;
        node->adaptationSetId = set.m_id;
        DASH_LOG("index[%zu], m_hasAudioDescription[%d]", i, set.m_hasAudioDescription);
        // A set without Representations still gets its node, with the numbers left at 0, so that
        // the indexes of the later sets do not shift.
        if (set.m_representations.empty()) continue;

        const Representation& first = *set.m_representations.front();
        const Representation* current = node->isCurrent ? stream.getCurRepresentation() : nullptr;
        // The current set shows the Representation in use, the others their first one. If the
        // first has 500000 bit/s and the stream plays the one with 2000000, the node says 2000000.
        FillNumbers(*node, current ? *current : first);
        node->channels = ChannelsOf(current ? *current : first);
        CopyText(node->codecs, first.m_codecs, kMaxAttributeCodecsLength);
    }
    return list.Head();
}

_StreamInfos* ListTracksInFull(const Period* period, const CDashStream& stream, StreamType type)
{
    HostList<_StreamInfos> list;
    const std::vector<const AdaptationSet*> sets = SetsOf(period, type, false);
    for (size_t i = 0; i < sets.size(); ++i) {
        const AdaptationSet& set = *sets[i];
        // The entries lie in the same block as their node: a set with three Representations asks
        // for three entries behind it. They need no separate release.
        _StreamInfos* node = list.Append(set.m_representations.size() * sizeof(_StreamInfosEntry));
        if (!node) {
            DASH_LOG("malloc error, StreamInfos incompleted");
            break;
        }
        CopyText(node->typeName, StreamTypeName(type));
        CopyText(node->language, LanguageOf(set));
        node->setIndex = static_cast<uint32_t>(i);
        node->adaptationSetId = set.m_id;
        node->isCurrent = &set == stream.getCurAdaptationSet();
        node->audioDescription = set.m_hasAudioDescription;
        DASH_LOG("index[%zu], m_hasAudioDescription[%d]", i, set.m_hasAudioDescription);
        FillRoles(*node, set);
        FillEntries(*node, set, stream.getCurRepresentation());
    }
    return list.Head();
}

}  // namespace dashengine
