#include "media/Box.h"

#include <algorithm>

#include "media/BoxFields.h"
#include "util/DashCodes.h"

namespace dashengine {

BoxReader PayloadReader(ByteSpan box)
{
    BoxReader r(box);
    const uint32_t sizeField = r.U32();
    r.Skip(BoxHeaderLength(sizeField, r.FourCC()) - kBoxHeaderSize);
    return r;
}

ByteSpan BytesAfter(ByteSpan bytes, size_t count)
{
    BoxReader r(bytes);
    r.Skip(count);
    return r.Rest();
}

uint32_t BoxType(ByteSpan box)
{
    return BoxReader(BytesAfter(box, kBoxTypeOffset)).FourCC();
}

ByteSpan NextBox(BoxReader& boxes)
{
    const uint32_t size = BoxReader(boxes).U32();
    if (size < kBoxHeaderSize) boxes.Fail();
    return boxes.Bytes(size);
}

ByteSpan FindBox(ByteSpan boxes, std::initializer_list<uint32_t> types)
{
    for (BoxReader r(boxes); r.Remaining() > 0;) {
        const ByteSpan box = NextBox(r);
        if (std::find(types.begin(), types.end(), BoxType(box)) != types.end()) return box;
    }
    return {};
}

void PatchField(Bytes& bytes, size_t offset, size_t width, uint64_t value)
{
    if (BytesAfter(bytes, offset).size() < width) return;
    uint8_t* cursor = bytes.data() + offset;
    mp4parser::put_big_endian(cursor, value, width);
}

void PatchBoxType(Bytes& bytes, size_t boxOffset, uint32_t type)
{
    PatchField(bytes, boxOffset + kBoxTypeOffset, sizeof type, __builtin_bswap32(type));
}

int PushWhole(Dashcommon::IOutputBuffer& out, ByteSpan bytes, unsigned spare)
{
    if (bytes.size() > kMaxHeldSize) return kProcessInvalidBox;
    const auto size = static_cast<unsigned>(bytes.size());
    const unsigned needed = size + spare;
    if (out.MaxSize() < needed) out.SetMaxSize(needed);
    if (out.MaxSize() < needed) return kProcessInvalidBox;
    return out.FreeSize() >= needed && out.PushBack(bytes.data(), size) ? kProcessOk : kProcessOutputFull;
}

}  // namespace dashengine
