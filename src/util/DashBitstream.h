// Bit fields, most significant bit first, in a buffer that the caller owns.
#pragma once

#include <cstdint>

#include "util/ByteSpan.h"

namespace Dashcommon {

// An operation that does not fit does nothing, and leaves `out` as it was. BoxReader also tells that it happened.
class BitstreamReader {
public:
    void Reset(const void* buffer, int length);

    // From 1 bit to the width of `out`.
    void GetBits(int count, int& out) { Read(count, out); }
    void GetBits(int count, unsigned& out) { Read(count, out); }
    void GetBits(int count, unsigned long long& out) { Read(count, out); }

    void SkipBits(int count);

    // Counts from the start of the current byte, and must land on a byte of the buffer.
    void SkipBytes(int count);

private:
    template <typename Field>
    void Read(int count, Field& out)
    {
        if (count <= static_cast<int>(8 * sizeof(Field)) && HasBits(count)) out = static_cast<Field>(Take(count));
    }

    bool HasBits(int count) const;
    uint64_t Take(int count);

    ByteSpan m_bytes;
    uint64_t m_bitPosition = 0;
};

// The first byte starts from zero; in later bytes the bits that no field has reached keep their content.
class BitstreamBuilder {
public:
    void Reset(void* buffer, int length);

    // Appends the low 1 to 32 bits of the value, as far as the buffer goes.
    void AddBits(unsigned value, int count);

private:
    uint8_t* m_buffer = nullptr;
    uint64_t m_bitCount = 0;
    uint64_t m_bitPosition = 0;
};

}  // namespace Dashcommon
