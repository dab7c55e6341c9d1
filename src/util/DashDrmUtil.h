// Base64 decoding and box-header patching, for content protection and ad signals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dashcommon {

// The value of each Base64 character; 0 for all that are not in the alphabet.
constexpr std::array<uint8_t, 256> initEncodeMap()
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<uint8_t, 256> values{};
    for (uint8_t value = 0; value < kAlphabet.size(); ++value) values[kAlphabet[value]] = value;
    return values;
}
inline constexpr std::array<uint8_t, 256> BASE64_ENCODE_MAP = initEncodeMap();

// Empty unless the length is a multiple of 4. Blanks are not skipped: like any foreign character they count as "A".
std::string Base64Decode(std::string_view text);

void updataBoxSize(unsigned char* box, uint32_t size);

// Unlike FourCC's codes, this type has its first character in the highest byte.
void updateBoxType(unsigned char* box, uint32_t type);

// As strcmp, with the bytes taken as signed.
int stringCompare(const char* a, const char* b);

}  // namespace Dashcommon
