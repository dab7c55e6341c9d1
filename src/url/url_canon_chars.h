// Character classes, percent escapes and the small text conversions that the canonicalisers share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "url/url_canon_output.h"

namespace Dash_url_canon {

// One entry per byte value, filled at compile time. It is indexed alike whether `char` is signed or not.
class ByteTable {
public:
    constexpr uint8_t operator[](char c) const { return m_entries[static_cast<uint8_t>(c)]; }

    constexpr void Set(char c, uint8_t entry) { m_entries[static_cast<uint8_t>(c)] = entry; }
    constexpr void SetEach(std::string_view characters, uint8_t entry)
    {
        for (char c : characters) Set(c, entry);
    }
    constexpr void AddBits(std::string_view characters, uint8_t bits)
    {
        for (char c : characters) Set(c, (*this)[c] | bits);
    }

private:
    std::array<uint8_t, 256> m_entries{};
};

inline constexpr std::string_view kDigits = "0123456789";
inline constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kHexCharLookup = "0123456789ABCDEF";
constexpr char kAsciiDelete = 0x7F;
constexpr size_t kEscapeLength = 3;

constexpr char32_t kUnicodeReplacementCharacter = 0xFFFD;

enum SharedCharTypes : uint8_t {
    kQueryChar = 1,
    kUserInfoChar = 2,
    kIPv4Char = 4,
    kHexDigit = 8,
    kDecimalDigit = 16,
    kOctalDigit = 32,
};

inline constexpr ByteTable kSharedCharTypeTable = [] {
    ByteTable table;
    table.AddBits(kLetters, kQueryChar | kUserInfoChar);
    table.AddBits(kDigits, kQueryChar | kUserInfoChar | kIPv4Char | kHexDigit | kDecimalDigit);
    table.AddBits("!$%&'()*+,-._~", kQueryChar | kUserInfoChar);
    table.AddBits("/:;=?@[\\]^`{|}", kQueryChar);
    table.AddBits("abcdefABCDEF", kIPv4Char | kHexDigit);
    table.AddBits(".xX", kIPv4Char);
    table.AddBits("01234567", kOctalDigit);
    return table;
}();

constexpr bool IsCharOfType(char c, SharedCharTypes type)
{
    return (kSharedCharTypeTable[c] & type) != 0;
}

constexpr bool IsQueryChar(char c)
{
    return IsCharOfType(c, kQueryChar);
}

constexpr bool IsIPv4Char(char c)
{
    return IsCharOfType(c, kIPv4Char);
}

constexpr bool IsHexChar(char c)
{
    return IsCharOfType(c, kHexDigit);
}

constexpr bool IsAscii(char c)
{
    return static_cast<uint8_t>(c) < 0x80;
}

constexpr bool IsControlChar(char c)
{
    return static_cast<uint8_t>(c) < ' ';
}

constexpr char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAllAscii(std::string_view text);
bool IsAllOfType(std::string_view text, SharedCharTypes type);

// Defined for hexadecimal digits only.
int HexCharToValue(char c);
// The byte that the "%XX" at the front of `text` stands for, if there is one.
std::optional<char> DecodeEscaped(std::string_view text);
void AppendEscapedChar(char c, CanonOutput& output);

// A value beyond Unicode's range appends no UTF-8.
void AppendUTF8Value(char32_t codePoint, CanonOutput& output);
void AppendUTF8EscapedValue(char32_t codePoint, CanonOutput& output);
void AppendUTF16Value(char32_t codePoint, CanonOutputW& output);

// The library decodes no Unicode, by design: whatever byte is read, the answer is U+FFFD and false. The two functions
// after it pass that on, byte by byte.
bool ReadUTFChar(char byte, char32_t& codePoint);
bool AppendUTF8EscapedChar(char byte, CanonOutput& output);
bool ConvertUTF8ToUTF16(std::string_view input, CanonOutputW& output);

// Copies the members of the class and escapes all else.
void AppendStringOfType(std::string_view text, SharedCharTypes type, CanonOutput& output);
// Writes a component that was refused in a printable form, so that one can still see what was wrong with it.
void AppendInvalidNarrowString(std::string_view text, CanonOutput& output);

// The input without its tabs and line breaks. `buffer` holds the result only if there were any.
std::string_view RemoveURLWhitespace(std::string_view input, CanonOutput& buffer);

// Writes a terminated number in radix 10 or 16 and answers 0; EINVAL for another radix or too small a buffer.
int _itoa_s(int value, char* buffer, size_t size, int radix);
uint64_t _strtoui64(const char* text, char** end, int base);
// In radix 10 or 16 (lower case), without leading zeros.
void AppendNumber(int value, int radix, CanonOutput& output);

// Re-encodes a query for a server that expects another character set.
class CharsetConverter {
public:
    virtual ~CharsetConverter() = default;
    virtual void Convert(std::u16string_view text, CanonOutput& output) = 0;
};

}  // namespace Dash_url_canon
