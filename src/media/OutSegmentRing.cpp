#include "media/OutSegmentRing.h"

namespace dashengine {
namespace {

constexpr uint64_t kBitMsPerByteSecond = 8000;  // bytes * this / (bit/s) = ms

// For a record that is partly read or still growing: by its own rate once that is known, else by the manifest's.
uint64_t EstimateUnreadMs(const OutSegment_t& record)
{
    const bool isRateKnown = record.duration != 0 && record.total_size != 0;
    const uint64_t rate = isRateKnown ? record.total_size * kBitMsPerByteSecond / record.duration : record.bandwidth;
    return rate > 0 ? record.UnreadSize() * kBitMsPerByteSecond / rate : 0;
}

}  // namespace

void OutSegment_t::reset()
{
    const int index = m_outSegIndex;
    *this = {};
    m_outSegIndex = index;
}

OutSegmentRing::OutSegmentRing()
{
    for (int i = 0; i < kSlots; ++i) m_slots[i].m_outSegIndex = i;
}

OutSegment_t& OutSegmentRing::Open()
{
    OutSegment_t& record = m_slots[m_put];
    record.reset();
    record.inUse = true;
    m_put = (m_put + 1) % kSlots;
    return record;
}

bool OutSegmentRing::ReleaseFinished()
{
    if (Length() < 2) return false;
    OutSegment_t& oldest = m_slots[m_get];
    if (oldest.in_size != oldest.out_size || oldest.in_size == 0 || m_slots[SlotOf(1)].in_size == 0) return false;
    oldest.inUse = false;
    m_get = SlotOf(1);
    return true;
}

void OutSegmentRing::Clear()
{
    for (OutSegment_t& record : m_slots) record.inUse = false;
    m_get = m_put = 0;
}

uint64_t OutSegmentRing::UnreadSize() const
{
    uint64_t size = 0;
    for (int i = 0; i < Length(); ++i) size += m_slots[SlotOf(i)].UnreadSize();
    return size;
}

uint32_t OutSegmentRing::UnreadDurationMs() const
{
    uint64_t totalMs = 0;
    for (int i = 0; i < Length(); ++i) {
        const OutSegment_t& record = m_slots[SlotOf(i)];
        const bool isWhole = record.duration != 0 && i > 0 && i < Length() - 1;
        totalMs += isWhole ? record.duration : EstimateUnreadMs(record);
    }
    return static_cast<uint32_t>(totalMs);
}

}  // namespace dashengine
