// The one reader of bytes from outside, for MP4 boxes as for SCTE-35: big-endian and bounded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "util/ByteSpan.h"

namespace Dashcommon {

// A four-character code as the engine holds it: the first character in the lowest byte, missing ones zero.
constexpr uint32_t FourCC(std::string_view characters)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < characters.size(); ++i)
        code |= uint32_t{static_cast<unsigned char>(characters[i])} << (8 * i);
    return code;
}

// A read that does not fit takes nothing, answers 0 or an empty view, and fails the reader for good: every later read
// does the same. So read all fields, then ask Ok() once; a loop over a count from the data asks CanRead first.
class BoxReader {
public:
    struct VersionAndFlags {
        uint8_t version;
        uint32_t flags;
    };

    explicit BoxReader(ByteSpan bytes) : m_bytes(bytes) {}
    BoxReader(const void* data, size_t size) : m_bytes(data, size) {}

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }

    // In whole bytes. A failed reader has none remaining, and stays at the position of the read that failed.
    size_t Size() const { return m_bytes.size(); }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_ok ? Size() - m_position - (m_bitOffset > 0 ? 1 : 0) : 0; }

    // Whether that many entries of that many bytes remain. The product cannot overflow.
    bool CanRead(uint64_t count, size_t entrySize = 1) const
    {
        return m_ok && (entrySize == 0 || count <= Remaining() / entrySize);
    }

    // Numbers may begin anywhere within a byte. At most 64 bits.
    uint64_t Bits(unsigned count)
    {
        if (!Require(count <= 64 && (m_bitOffset + count + 7) / 8 <= Size() - m_position)) return 0;
        uint64_t value = 0;
        while (count > 0) {
            const unsigned unread = 8 - m_bitOffset;
            const unsigned taken = std::min(count, unread);
            value = value << taken | (m_bytes.data()[m_position] >> (unread - taken) & ((1u << taken) - 1));
            count -= taken;
            m_bitOffset = (m_bitOffset + taken) % 8;
            if (m_bitOffset == 0) ++m_position;
        }
        return value;
    }

    bool Flag() { return Bits(1) != 0; }
    uint8_t U8() { return static_cast<uint8_t>(Bits(8)); }
    uint16_t U16() { return static_cast<uint16_t>(Bits(16)); }
    uint32_t U24() { return static_cast<uint32_t>(Bits(24)); }
    uint32_t U32() { return static_cast<uint32_t>(Bits(32)); }
    uint64_t U64() { return Bits(64); }
    void SkipBits(unsigned count) { Bits(count); }

    VersionAndFlags FullBoxHeader() { return {U8(), U24()}; }

    // The operations below fail unless the reader stands at the start of a byte.

    ByteSpan Bytes(uint64_t count)
    {
        if (!Require(m_bitOffset == 0 && count <= Remaining())) return {};
        const ByteSpan bytes(m_bytes.data() + m_position, static_cast<size_t>(count));
        m_position += bytes.size();
        return bytes;
    }

    void Skip(uint64_t count) { Bytes(count); }
    ByteSpan Rest() { return Bytes(Remaining()); }
    uint32_t FourCC() { return Dashcommon::FourCC(Bytes(4).AsText()); }

    // A text up to its NUL, which must be there and is taken too.
    std::string_view CString()
    {
        const size_t length = m_bytes.AsText().substr(m_position).find('\0');
        if (!Require(length != std::string_view::npos)) return {};
        return Bytes(length + 1).AsText().substr(0, length);
    }

    // Takes that many bytes as a reader of their own. When they are not there, both readers have failed.
    BoxReader Sub(uint64_t count)
    {
        BoxReader part(Bytes(count));
        part.m_ok = m_ok;
        return part;
    }

private:
    bool Require(bool condition) { return m_ok = m_ok && condition; }

    ByteSpan m_bytes;
    size_t m_position = 0;
    unsigned m_bitOffset = 0;  // bits already read of the byte at m_position
    bool m_ok = true;
};

}  // namespace Dashcommon
