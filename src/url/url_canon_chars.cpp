// Escaping, unescaping and the conversions of single characters and numbers.
#include "url/url_canon_chars.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Dash_url_canon {
namespace {

// What to take from a hexadecimal digit to get its value, for each block of 32 ASCII characters.
constexpr std::array<int, 4> kCharToHexLookup = {0, '0', 'A' - 10, 'a' - 10};

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementaryCodePoint = 0x10000;

// Hands the bytes of a code point (RFC 3629) to `put`.
template <typename Put>
void EncodeUTF8(char32_t codePoint, Put put)
{
    // Indexed by the number of trail bytes: the mark sets the high bits of the lead byte that
    // announce the length of the sequence.
    constexpr std::array<char32_t, 4> kLeadMarks = {0x00, 0xC0, 0xE0, 0xF0};
    constexpr int kBitsPerTrailByte = 6;

    if (codePoint > kLastCodePoint) return;
    // Each limit that is reached adds a trail byte. U+FFFD reaches two, so its lead is 0xE0 | 0xF
    // = 0xEF, and the loop then puts 0xBF and 0xBD.
    int trailBytes = (codePoint >= 0x80) + (codePoint >= 0x800) + (codePoint >= kFirstSupplementaryCodePoint);
    put(static_cast<char>(kLeadMarks[trailBytes] | (codePoint >> (kBitsPerTrailByte * trailBytes))));
    while (trailBytes-- > 0) put(static_cast<char>(0x80 | ((codePoint >> (kBitsPerTrailByte * trailBytes)) & 0x3F)));
}

bool IsTabOrLineBreak(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool IsAllAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsAscii);
}

bool IsAllOfType(std::string_view text, SharedCharTypes type)
{
    // An empty text passes. ReadIPv4Number relies on that: "0" is empty once its leading zeros are
    // gone, and still reads as 0.
    return std::all_of(text.begin(), text.end(), [type](char c) { return IsCharOfType(c, type); });
}

int HexCharToValue(char c)
{
    // The quotient picks the block: 'F' is 70, in block 2, and 70 - 55 = 15. Check with IsHexChar
    // first, as a byte from 0x80 up would index outside the table.
    return c - kCharToHexLookup[c / 32];
}

std::optional<char> DecodeEscaped(std::string_view text)
{
    if (text.size() < kEscapeLength || text[0] != '%' || !IsHexChar(text[1]) || !IsHexChar(text[2])) return {};
    return static_cast<char>(HexCharToValue(text[1]) * 16 + HexCharToValue(text[2]));
}

void AppendEscapedChar(char c, CanonOutput& output)
{
    // Where `char` is signed, a byte from 0x80 up is negative and would give negative indexes
    // below. As unsigned, 0xE9 splits into 14 and 9, hence "%E9".
    const auto byte = static_cast<uint8_t>(c);
    output.push_back('%');
    output.push_back(kHexCharLookup[byte / 16]);
    output.push_back(kHexCharLookup[byte % 16]);
}

void AppendUTF8Value(char32_t codePoint, CanonOutput& output)
{
    EncodeUTF8(codePoint, [&output](char byte) { output.push_back(byte); });
}

void AppendUTF8EscapedValue(char32_t codePoint, CanonOutput& output)
{
    EncodeUTF8(codePoint, [&output](char byte) { AppendEscapedChar(byte, output); });
}

void AppendUTF16Value(char32_t codePoint, CanonOutputW& output)
{
    constexpr char32_t kHighSurrogate = 0xD800;
    constexpr char32_t kLowSurrogate = 0xDC00;
    constexpr char32_t kValuesPerSurrogate = 0x400;

    if (codePoint < kFirstSupplementaryCodePoint) return output.push_back(static_cast<char16_t>(codePoint));
    // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and so gives the pair 0xD83D,
    // 0xDE00.
    const char32_t offset = codePoint - kFirstSupplementaryCodePoint;
    output.push_back(static_cast<char16_t>(kHighSurrogate + offset / kValuesPerSurrogate));
    output.push_back(static_cast<char16_t>(kLowSurrogate + offset % kValuesPerSurrogate));
}

bool ReadUTFChar(char /*byte*/, char32_t& codePoint)
{
    codePoint = kUnicodeReplacementCharacter;
    return false;
}

bool AppendUTF8EscapedChar(char byte, CanonOutput& output)
{
    char32_t codePoint = 0;
    const bool decoded = ReadUTFChar(byte, codePoint);
    AppendUTF8EscapedValue(codePoint, output);
    return decoded;
}

bool ConvertUTF8ToUTF16(std::string_view input, CanonOutputW& output)
{
    bool decoded = true;
    for (char byte : input) {
        char32_t codePoint = 0;
        // No early exit: each input byte yields one unit even after a failure. Only an empty input
        // returns true.
        decoded &= ReadUTFChar(byte, codePoint);
        AppendUTF16Value(codePoint, output);
    }
    return decoded;
}

void AppendStringOfType(std::string_view text, SharedCharTypes type, CanonOutput& output)
{
    for (char c : text) {
        // "%" belongs to both the query and the user information class, so escapes already in such
        // a text are copied and not escaped twice.
        if (IsCharOfType(c, type))
            output.push_back(c);
        else if (IsAscii(c))
            AppendEscapedChar(c, output);
        else
            AppendUTF8EscapedChar(c, output);
    }
}

void AppendInvalidNarrowString(std::string_view text, CanonOutput& output)
{
    for (char c : text) {
        // This test must come first: where `char` is signed, non-ASCII bytes are negative and
        // would pass for control characters in the next one.
        if (!IsAscii(c))
            AppendUTF8EscapedChar(c, output);
        else if (c <= ' ' || c == kAsciiDelete)
            AppendEscapedChar(c, output);
        else
            output.push_back(c);
    }
}

std::string_view RemoveURLWhitespace(std::string_view input, CanonOutput& buffer)
{
    if (std::none_of(input.begin(), input.end(), IsTabOrLineBreak)) return input;
    for (char c : input)
        if (!IsTabOrLineBreak(c)) buffer.push_back(c);
    // The view covers the whole buffer, so that must be empty on entry and outlive the result.
    return buffer.view();
}

int _itoa_s(int value, char* buffer, size_t size, int radix)
{
    if (radix != 10 && radix != 16) return EINVAL;
    const int length = radix == 10 ? std::snprintf(buffer, size, "%d", value)
                                   : std::snprintf(buffer, size, "%x", static_cast<unsigned>(value));
    // snprintf answers the length it needed without the terminator, so a length equal to `size`
    // was already cut short. A negative answer turns into a huge size_t and fails too.
    return static_cast<size_t>(length) < size ? 0 : EINVAL;
}

uint64_t _strtoui64(const char* text, char** end, int base)
{
    return std::strtoull(text, end, base);
}

void AppendNumber(int value, int radix, CanonOutput& output)
{
    char text[sizeof "-2147483648"];
    if (_itoa_s(value, text, sizeof text, radix) == 0) output.Append(text);
}

}  // namespace Dash_url_canon
