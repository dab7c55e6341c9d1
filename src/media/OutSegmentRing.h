// The records that say which bytes of an output buffer belong to which segment, oldest first. It has no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "util/DashTypes.h"

namespace dashengine {

struct OutSegment_t {
    bool inUse = false;
    std::string url;
    StreamType streamType = StreamType::Unsupported;
    uint64_t duration = 0;   // ms; 0 when the segment gives none
    uint32_t bandwidth = 0;  // bit/s
    int m_outSegIndex = 0;
    uint64_t in_size = 0;     // written to the buffer
    uint64_t out_size = 0;    // handed to the host
    uint64_t total_size = 0;  // 0 until the next record is opened

    uint64_t UnreadSize() const { return out_size < in_size ? in_size - out_size : 0; }

    // Clears all but the index.
    void reset();
};

// The entries from `get` up to, but not including, `put`.
constexpr int ring_length(int get, int put, int slots)
{
    return get <= put ? put - get : slots - get + put;
}

// Records are taken and released in order, so the slots are their own pool.
class OutSegmentRing {
public:
    static constexpr int kSlots = 120;

    OutSegmentRing();

    int Length() const { return ring_length(m_get, m_put, kSlots); }
    bool Empty() const { return m_get == m_put; }
    bool Full() const { return Length() == kSlots - 1; }  // one more would look like none
    int GetPosition() const { return m_get; }
    int PutPosition() const { return m_put; }

    // The record being read and the one being written; null while the ring is empty.
    OutSegment_t* Oldest() { return Empty() ? nullptr : &m_slots[SlotOf(0)]; }
    OutSegment_t* Newest() { return Empty() ? nullptr : &m_slots[SlotOf(Length() - 1)]; }

    // A blank record at the end. The ring must not be full.
    OutSegment_t& Open();

    // Releases the oldest record if it has been read to its end and the next one has bytes. So the newest always stays,
    // and may grow further.
    bool ReleaseFinished();

    void Clear();

    uint64_t UnreadSize() const;
    uint32_t UnreadDurationMs() const;

private:
    int SlotOf(int nth) const { return (m_get + nth) % kSlots; }

    std::array<OutSegment_t, kSlots> m_slots;
    int m_get = 0;
    int m_put = 0;
};

}  // namespace dashengine
