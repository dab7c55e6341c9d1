// Builds one small box: Begin, any number of Add, EndBox. A child is built in a writer of its own.
#pragma once

#include "media/Box.h"

namespace dashengine::mp4parser {

class BoxWriter {
public:
    // Both drop what was built before.
    void BeginBox(uint32_t type);
    void BeginFullBox(uint32_t type, uint8_t version, uint32_t flags);

    // Appends zero bytes. The pointer to them holds until the box grows again.
    uint8_t* AddData(size_t count);

    void AddContents(const uint8_t* source, size_t count);
    void AddContents(ByteSpan bytes) { AddContents(bytes.data(), bytes.size()); }
    void AddChildBox(const BoxWriter& child) { AddContents(child.GetPtr(), child.GetLength()); }

    void AddU8(uint8_t value) { *AddData(1) = value; }
    void AddU16(uint16_t value);
    void AddU32(uint32_t value);
    void AddU64(uint64_t value);
    void AddFourCC(uint32_t code);

    // Fills in the size, and answers the finished box.
    const Bytes& EndBox();

    const uint8_t* GetPtr() const { return m_box.data(); }
    size_t GetLength() const { return m_box.size(); }
    void Reset() { m_box.clear(); }

private:
    Bytes m_box;
};

}  // namespace dashengine::mp4parser
