// What all of the media path knows about ISO-BMFF boxes: their headers, finding and patching them within bounds, and
// writing them out whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "util/BoxReader.h"
#include "util/DashArrayBuffer.h"

namespace dashengine {

using Dashcommon::BoxReader;
using Dashcommon::ByteSpan;
using Dashcommon::FourCC;
using Bytes = std::vector<uint8_t>;

inline constexpr size_t kBoxTypeOffset = 4;
inline constexpr size_t kBoxHeaderSize = 8;
inline constexpr size_t kFullBoxHeaderSize = 12;
inline constexpr size_t kLargeSizeLength = 8;
inline constexpr size_t kExtendedTypeLength = 16;
inline constexpr uint32_t kLargeSizeMarker = 1;  // in the size field: a 64-bit size follows the type

// The most that is ever held in one piece. Only 'mdat', which streams through, may be larger.
inline constexpr size_t kMaxHeldSize = 16 * 1024 * 1024;
// The most that may wait with a 'moof' for the 'mdat' that holds its samples, beside the 'moof' itself.
inline constexpr size_t kMaxHeldBeforeMdat = 1024 * 1024;

// The handler types that stand for the three stream types.
inline constexpr uint32_t kVideoHandler = FourCC("vide");
inline constexpr uint32_t kAudioHandler = FourCC("soun");
inline constexpr uint32_t kSubtitleHandler = FourCC("subt");

constexpr bool IsSubtitleHandler(uint32_t handler)
{
    return handler == kSubtitleHandler || handler == FourCC("text") || handler == FourCC("sbtl");
}

// Whether a track of `trackHandler` can be what a stream of `streamHandler`, one of the three above, plays.
constexpr bool TrackFitsStream(uint32_t streamHandler, uint32_t trackHandler)
{
    switch (streamHandler) {
    case kVideoHandler:
        return trackHandler == kVideoHandler;
    case kAudioHandler:
        return trackHandler == kAudioHandler || trackHandler == FourCC("m1a ");
    default:
        return IsSubtitleHandler(trackHandler);
    }
}

constexpr bool IsStreamHandler(uint32_t handler)
{
    return handler == kVideoHandler || handler == kAudioHandler || handler == kSubtitleHandler;
}

// The length of the header that begins with these two fields.
constexpr size_t BoxHeaderLength(uint32_t sizeField, uint32_t type)
{
    return kBoxHeaderSize + (sizeField == kLargeSizeMarker ? kLargeSizeLength : 0) +
           (type == FourCC("uuid") ? kExtendedTypeLength : 0);
}

// A reader that stands after the header of a box, and counts its positions from the box's first byte.
BoxReader PayloadReader(ByteSpan box);

// Empty when there are no more than `count` bytes.
ByteSpan BytesAfter(ByteSpan bytes, size_t count);

// 0 when the box is too short to have one.
uint32_t BoxType(ByteSpan box);

// Takes the next box, header included. Empty at the end, and from a box that does not fit onward.
ByteSpan NextBox(BoxReader& boxes);

// The first box of one of these types, or an empty span.
ByteSpan FindBox(ByteSpan boxes, std::initializer_list<uint32_t> types);

// Overwrites a big-endian field of `width` bytes, if it lies inside.
void PatchField(Bytes& bytes, size_t offset, size_t width, uint64_t value);
void PatchBoxType(Bytes& bytes, size_t boxOffset, uint32_t type);

// Writes all of the bytes or none, and leaves `spare` bytes free. A buffer that could never take them grows. Answers
// kProcessOk, kProcessOutputFull, or kProcessInvalidBox when it cannot grow that far.
int PushWhole(Dashcommon::IOutputBuffer& out, ByteSpan bytes, unsigned spare = 0);

// Runs a step whose need for memory a server decides; false when there was not enough.
template <typename Step>
bool TryAllocating(Step&& step)
{
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace dashengine
