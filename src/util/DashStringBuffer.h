// A growing byte queue for documents that are read whole. It has no lock.
#pragma once

#include <string>

#include "util/DashArrayBuffer.h"

namespace Dashcommon {

class StringBuffer : public IArrayBuffer {
public:
    explicit StringBuffer(unsigned capacity = 0) { Reserve(capacity); }

    // Grows as needed, so it is false only without memory.
    bool PushBack(const void* data, unsigned length) override;

    bool Empty() const override { return m_bytes.empty(); }
    unsigned Size() const override { return static_cast<unsigned>(m_bytes.size()); }
    unsigned FreeSize() const override { return MaxSize() - Size(); }
    unsigned MaxSize() const override { return static_cast<unsigned>(m_bytes.capacity()); }
    void SetMaxSize(unsigned maxSize) override { Reserve(maxSize); }
    unsigned AdjustSize(unsigned /*size*/) override { return kAdjustedSize; }

    void PopFront() override { PopFront(1, nullptr); }
    bool PopFront(unsigned length, void* destination) override;
    bool PopFrontInto(unsigned length, IOutputBuffer& destination) override;
    bool GetFront(void* destination) const override;
    unsigned Clear() override;
    std::string GetString() const override { return m_bytes; }

    // Never shrinks; changes nothing without memory.
    void Reserve(unsigned capacity);

private:
    static constexpr unsigned kAdjustedSize = 0x7FFFFFF;

    std::string m_bytes;
};

}  // namespace Dashcommon
