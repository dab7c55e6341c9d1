/*
 * Decodes Base64 text into bytes and overwrites the size and type fields of a box header in place,
 * both as big-endian numbers.
 */
#include "util/DashDrmUtil.h"

namespace Dashcommon {
namespace {

constexpr size_t kBase64GroupLength = 4;
constexpr size_t kBoxTypeOffset = 4;

void WriteBigEndian(unsigned char* field, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) *field++ = static_cast<unsigned char>(value >> shift);
}

}  // namespace

std::string Base64Decode(std::string_view text)
{
    if (text.size() % kBase64GroupLength != 0) return {};

    std::string bytes;
    bytes.reserve(text.size() / kBase64GroupLength * 3);
    for (size_t at = 0; at < text.size(); at += kBase64GroupLength) {
        uint32_t group = 0;
        for (const unsigned char c : text.substr(at, kBase64GroupLength)) group = group << 6 | BASE64_ENCODE_MAP[c];
        for (int shift = 16; shift >= 0; shift -= 8) bytes += static_cast<char>(group >> shift);
    }
    // '=' was decoded as 0, so each one at the end added a byte too many: "TQ==" gives three
    // bytes, of which only "M" stays.
    for (; !bytes.empty() && text.back() == '='; text.remove_suffix(1)) bytes.pop_back();
    return bytes;
}

void updataBoxSize(unsigned char* box, uint32_t size)
{
    WriteBigEndian(box, size);
}

// The type follows the 4-byte size, so box needs 8 writable bytes.
void updateBoxType(unsigned char* box, uint32_t type)
{
    WriteBigEndian(box + kBoxTypeOffset, type);
}

int stringCompare(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a) ++b;
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

}  // namespace Dashcommon
