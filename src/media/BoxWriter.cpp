#include "media/BoxWriter.h"

#include "media/BoxFields.h"

namespace dashengine::mp4parser {

void BoxWriter::BeginBox(uint32_t type)
{
    Reset();
    AddU32(0);  // the size, known at EndBox
    AddFourCC(type);
}

void BoxWriter::BeginFullBox(uint32_t type, uint8_t version, uint32_t flags)
{
    BeginBox(type);
    AddU8(version);
    uint8_t* cursor = AddData(3);
    put_bit24(cursor, flags);
}

uint8_t* BoxWriter::AddData(size_t count)
{
    const size_t start = m_box.size();
    m_box.resize(start + count);
    return m_box.data() + start;
}

void BoxWriter::AddContents(const uint8_t* source, size_t count)
{
    uint8_t* cursor = AddData(count);
    put_data(cursor, source, count);
}

void BoxWriter::AddU16(uint16_t value)
{
    uint8_t* cursor = AddData(sizeof value);
    put_half(cursor, value);
}

void BoxWriter::AddU32(uint32_t value)
{
    uint8_t* cursor = AddData(sizeof value);
    put_word(cursor, value);
}

void BoxWriter::AddU64(uint64_t value)
{
    uint8_t* cursor = AddData(sizeof value);
    put_long(cursor, value);
}

void BoxWriter::AddFourCC(uint32_t code)
{
    uint8_t* cursor = AddData(sizeof code);
    put_word_swap(cursor, code);
}

const Bytes& BoxWriter::EndBox()
{
    PatchField(m_box, 0, sizeof(uint32_t), m_box.size());
    return m_box;
}

}  // namespace dashengine::mp4parser
