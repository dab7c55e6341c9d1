/*
 * Reads and writes bit fields at a position counted in bits from the start of the buffer. The
 * reader checks the bounds itself and leaves the extraction to a temporary BoxReader, while the
 * builder sets one bit at a time.
 */
#include "util/DashBitstream.h"

#include "util/BoxReader.h"

namespace Dashcommon {
namespace {

size_t UsableLength(const void* buffer, int length)
{
    // A negative length must not reach size_t, where it would become huge.
    return buffer && length > 0 ? length : 0;
}

}  // namespace

void BitstreamReader::Reset(const void* buffer, int length)
{
    m_bytes = ByteSpan(buffer, UsableLength(buffer, length));
    m_bitPosition = 0;
}

void BitstreamReader::SkipBits(int count)
{
    if (HasBits(count)) m_bitPosition += count;
}

void BitstreamReader::SkipBytes(int count)
{
    if (count <= 0) return;
    // From bit 13, skipping 2 bytes gives 13 / 8 + 2 = 3, hence bit 24.
    const uint64_t target = m_bitPosition / 8 + count;
    if (target < m_bytes.size()) m_bitPosition = 8 * target;
}

bool BitstreamReader::HasBits(int count) const
{
    return count > 0 && m_bitPosition + count <= uint64_t{8} * m_bytes.size();
}

uint64_t BitstreamReader::Take(int count)
{
    BoxReader reader(m_bytes);
    // Whole bytes go first, since Skip fails within a byte.
    reader.Skip(m_bitPosition / 8);
    reader.SkipBits(m_bitPosition % 8);
    m_bitPosition += count;
    return reader.Bits(count);
}

void BitstreamBuilder::Reset(void* buffer, int length)
{
    m_buffer = static_cast<uint8_t*>(buffer);
    m_bitCount = uint64_t{8} * UsableLength(buffer, length);
    m_bitPosition = 0;
}

void BitstreamBuilder::AddBits(unsigned value, int count)
{
    if (count < 1 || count > 32) return;
    for (int bit = count - 1; bit >= 0 && m_bitPosition < m_bitCount; --bit, ++m_bitPosition) {
        uint8_t& byte = m_buffer[m_bitPosition / 8];
        if (m_bitPosition == 0) byte = 0;
        // Bit 10 of the buffer is 0x20 in byte 1.
        const unsigned mask = 0x80 >> m_bitPosition % 8;
        byte = (value >> bit & 1) ? byte | mask : byte & ~mask;
    }
}

}  // namespace Dashcommon
