// Single fields at a cursor, which each helper moves on. They check no bounds, so they serve bytes of known extent
// only; what a server sent is read through BoxReader.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dashengine::mp4parser {

// A Cursor is a byte pointer or a ring iterator.
template <typename Cursor>
uint64_t get_big_endian(Cursor& cursor, size_t width)
{
    uint64_t value = 0;
    while (width-- > 0) value = value << 8 | *cursor++;
    return value;
}

template <typename Cursor>
uint16_t get_half(Cursor& cursor)
{
    return static_cast<uint16_t>(get_big_endian(cursor, 2));
}

template <typename Cursor>
uint32_t get_bit24(Cursor& cursor)
{
    return static_cast<uint32_t>(get_big_endian(cursor, 3));
}

template <typename Cursor>
uint32_t get_word(Cursor& cursor)
{
    return static_cast<uint32_t>(get_big_endian(cursor, 4));
}

template <typename Cursor>
uint64_t get_long(Cursor& cursor)
{
    return get_big_endian(cursor, 8);
}

// A four-character code, with its first character in the lowest byte.
template <typename Cursor>
uint32_t get_word_swap(Cursor& cursor)
{
    return __builtin_bswap32(get_word(cursor));
}

// The one helper that leaves the cursor where it is.
inline uint8_t get_flag(const uint8_t* cursor)
{
    return *cursor;
}

template <typename Cursor>
void get_data(size_t count, Cursor& cursor, uint8_t* destination)
{
    while (count-- > 0) *destination++ = *cursor++;
}

inline void put_big_endian(uint8_t*& cursor, uint64_t value, size_t width)
{
    while (width-- > 0) *cursor++ = static_cast<uint8_t>(value >> (8 * width));
}

inline void put_half(uint8_t*& cursor, uint32_t value)
{
    put_big_endian(cursor, value, 2);
}

inline void put_bit24(uint8_t*& cursor, uint32_t value)
{
    put_big_endian(cursor, value, 3);
}

inline void put_word(uint8_t*& cursor, uint32_t value)
{
    put_big_endian(cursor, value, 4);
}

inline void put_long(uint8_t*& cursor, uint64_t value)
{
    put_big_endian(cursor, value, 8);
}

inline void put_word_swap(uint8_t*& cursor, uint32_t code)
{
    put_word(cursor, __builtin_bswap32(code));
}

inline void put_data(uint8_t*& cursor, const uint8_t* source, size_t count)
{
    cursor = std::copy_n(source, count, cursor);
}

}  // namespace dashengine::mp4parser
