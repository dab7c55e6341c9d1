// What the parser keeps of a 'moov' and a 'moof'. Positions are offsets from the first byte of that box, so they hold
// for every copy of it and however its buffer grows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "media/SampleEntry.h"
#include "util/DashTypes.h"

namespace dashengine {

enum class EMp4Type { Moov, Moof };

enum class BoxState { AwaitingHeader, Collecting, Passing };

// The box being walked.
struct _SMp4Box {
    uint64_t size = 0;  // header included
    uint32_t type = 0;
    uint64_t handled = 0;  // the header's length; once Passing, the bytes that have been output
    BoxState state = BoxState::AwaitingHeader;
};

inline constexpr int kNoIndex = -1;

// What the lists that the walk of one held box fills may take together. Their length follows the number of children,
// so without it a box of tiny ones would turn megabytes into hundreds. Going beyond throws, as a lack of memory does,
// and processing ends the stream for either where it catches them.
class RecordBudget {
public:
    struct Spent : std::bad_alloc {
        const char* what() const noexcept override { return "a box's records beyond their budget"; }
    };

    void Renew(uint64_t bytes) { m_bytesLeft = bytes; }

    void Spend(uint64_t bytes)
    {
        if (bytes > m_bytesLeft) throw Spent();
        m_bytesLeft -= bytes;
    }

    // Counts what the list allocates, which is what it holds after its growth.
    template <typename List>
    void Append(List& list, typename List::value_type value)
    {
        if (list.size() == list.capacity()) {
            constexpr size_t kFirstCapacity = 4;
            const size_t capacity = std::max(2 * list.capacity(), kFirstCapacity);
            Spend(uint64_t{capacity - list.capacity()} * sizeof value);
            list.reserve(capacity);
        }
        list.push_back(std::move(value));
    }

private:
    uint64_t m_bytesLeft = 0;
};

// Empties a list and gives its memory back: room that an earlier box left would hold the next box's records free of
// their budget.
template <typename List>
void ReleaseRecords(List& list)
{
    List().swap(list);
}

// How a track by default, or a group of its samples, is protected ('tenc' or a 'seig' entry).
struct SampleProtection {
    bool isProtected = false;
    uint8_t perSampleIvSize = 0;  // 0 for a protected sample: a constant vector, which no 'senc' repeats
};

// One per 'tkhd'.
struct _STrackInfo {
    uint32_t trackId = 0;
    uint32_t timescale = 0;
    uint32_t handlerType = 0;
    uint64_t duration = 0;
    std::optional<SampleProtection> protection;      // of a protected track
    std::vector<SampleProtection> protectionGroups;  // the 'seig' descriptions of its 'stbl'
};

// A run of samples that share a 'seig' description: 0 for none, above kFragmentGroupBase one of the 'traf''s own.
struct SampleGroupRun {
    uint32_t sampleCount = 0;
    uint32_t descriptionIndex = 0;
};
inline constexpr uint32_t kFragmentGroupBase = 0x10000;

// What a 'traf' says of its samples' protection. Its boxes come in any order, so the 'senc' is judged at the end.
struct TrafProtection {
    int trackIndex = kNoIndex;
    std::vector<SampleGroupRun> groupRuns;
    std::vector<SampleProtection> groups;
    std::optional<std::pair<size_t, size_t>> senc;  // where its payload begins and ends in the 'moof'
};

struct SampleDefaults {
    uint32_t descriptionIndex = 0;
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

// Null for kNoIndex and any other index outside the list.
template <typename List>
auto* ElementAt(List& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[index] : nullptr;
}

template <typename List, typename Predicate>
int FindIndex(const List& list, Predicate&& matches)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (matches(list[i])) return static_cast<int>(i);
    return kNoIndex;
}

// One per 'trex'.
struct _SFragment {
    uint32_t trackId = 0;
    size_t trackIdPosition = 0;  // in the 'moov'; the defaults follow it
    SampleDefaults trackDefaults;

    // From the track's last 'traf'.
    SampleDefaults defaults;
    uint64_t baseDataOffset = 0;
    uint64_t baseMediaDecodeTime = 0;
    SampleEntry samples;
    int trackIndex = kNoIndex;
    int trunCount = 0;
    uint64_t moof = 0;  // the 'moof' of its last 'traf', counted by the parser
    StreamType streamType = StreamType::Unsupported;
};

// The sample entries of a track's 'stsd': all that follows its entry count.
struct trak_position_info {
    size_t entriesPosition = 0;
    size_t entriesSize = 0;
    uint32_t entryCount = 0;
};

struct trex_position_info {
    size_t payloadPosition = 0;
};

struct tfdt_position_info {
    size_t decodeTimePosition = 0;
    uint8_t version = 0;
    StreamType streamType = StreamType::Unsupported;
};

struct moov_info_t {
    std::vector<trak_position_info> traks;
    std::vector<trex_position_info> trexes;

    void reset() { *this = {}; }
};

// Where a 'tfhd' names its sample description.
struct description_index_position {
    size_t position = 0;
    StreamType streamType = StreamType::Unsupported;
};

struct moof_info_t {
    std::vector<tfdt_position_info> tfdts;
    std::vector<description_index_position> descriptionIndexes;

    void reset() { *this = {}; }
};

// The offsets of one 'saio'.
struct SaioOffsets {
    size_t position = 0;
    uint32_t count = 0;
    size_t width = 0;
};

}  // namespace dashengine
