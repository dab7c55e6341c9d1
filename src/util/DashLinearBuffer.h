// The byte ring that carries all media data. It has its own lock, so one thread may push while another pops.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

#include "util/ByteSpan.h"
#include "util/DashArrayBuffer.h"
#include "util/DashMutex.h"
#include "util/DashPlatformMemory.h"

namespace Dashcommon {

template <typename Lockable>
class CLinearBufferIterator;

template <typename Lockable>
class CLinearBuffer : public IArrayBuffer {
public:
    // Without memory the ring has a MaxSize of 0.
    explicit CLinearBuffer(unsigned maxSize = 0) { CLinearBuffer::SetMaxSize(maxSize); }
    ~CLinearBuffer() override { Allocator::deallocate(m_storage); }
    CLinearBuffer(const CLinearBuffer&) = delete;
    CLinearBuffer& operator=(const CLinearBuffer&) = delete;

    bool PushBack(const void* data, unsigned length) override
    {
        const LockGuard guard(m_lock);
        if (length > m_maxSize - m_size) return false;
        if (length == 0) return true;

        const unsigned write = PositionOf(m_size);
        const unsigned first = std::min(length, m_maxSize - write);
        std::memcpy(m_storage + write, data, first);
        std::memcpy(m_storage, static_cast<const unsigned char*>(data) + first, length - first);
        m_size += length;
        return true;
    }

    bool Empty() const override { return Size() == 0; }

    unsigned Size() const override
    {
        const LockGuard guard(m_lock);
        return m_size;
    }

    unsigned FreeSize() const override
    {
        const LockGuard guard(m_lock);
        return m_maxSize - m_size;
    }

    unsigned MaxSize() const override
    {
        const LockGuard guard(m_lock);
        return m_maxSize;
    }

    void SetMaxSize(unsigned maxSize) override
    {
        const LockGuard guard(m_lock);
        if (maxSize == 0 || maxSize < m_size) return;
        unsigned char* storage = Allocator::allocate(maxSize);
        if (!storage) return;

        CopyOut(0, m_size, storage);
        Allocator::deallocate(m_storage);
        m_storage = storage;
        m_maxSize = maxSize;
        m_read = 0;
    }

    unsigned AdjustSize(unsigned size) override { return size; }

    void PopFront() override { PopFront(1, nullptr); }

    bool PopFront(unsigned length, void* destination) override
    {
        const LockGuard guard(m_lock);
        if (length > m_size) return false;
        CopyOut(0, length, destination);
        Drop(length);
        return true;
    }

    // The destination's lock is taken inside this ring's.
    bool PopFrontInto(unsigned length, IOutputBuffer& destination) override
    {
        const LockGuard guard(m_lock);
        if (length > m_size || length > destination.FreeSize()) return false;
        const unsigned first = std::min(length, m_maxSize - m_read);
        if (!destination.PushBack(m_storage + m_read, first) || !destination.PushBack(m_storage, length - first))
            return false;
        Drop(length);
        return true;
    }

    bool GetFront(void* destination) const override { return Peek(0, 1, destination); }

    unsigned Clear() override
    {
        const LockGuard guard(m_lock);
        const unsigned dropped = m_size;
        Drop(dropped);
        return dropped;
    }

    std::string GetString() const override
    {
        const LockGuard guard(m_lock);
        std::string content;
        for (const ByteSpan span : GetArray()) content += span.AsText();
        return content;
    }

    // Copies held bytes, counted from the oldest, without taking them out. All or nothing.
    bool Peek(unsigned offset, unsigned length, void* destination) const
    {
        const LockGuard guard(m_lock);
        if (offset > m_size || length > m_size - offset) return false;
        CopyOut(offset, length, destination);
        return true;
    }

    // Hold this lock while using any of the operations below, and what they answer. It is the one that all others take.
    Lockable& GetLockObj() const { return m_lock; }

    // The held bytes in order; the second span is empty unless they wrap.
    std::array<ByteSpan, 2> GetArray() const
    {
        const LockGuard guard(m_lock);
        const unsigned first = std::min(m_size, m_maxSize - m_read);
        return {ByteSpan(m_storage + m_read, first), ByteSpan(m_storage, m_size - first)};
    }

    CLinearBufferIterator<Lockable> Begin() const { return CLinearBufferIterator<Lockable>(this); }

    void PopFrontNoLock() { Drop(std::min(m_size, 1u)); }

private:
    friend class CLinearBufferIterator<Lockable>;
    using Allocator = HasAllocator<unsigned char>;

    // Where in the storage the byte lies that is `offset` after the oldest.
    unsigned PositionOf(unsigned offset) const
    {
        const unsigned untilEnd = m_maxSize - m_read;
        return offset < untilEnd ? m_read + offset : offset - untilEnd;
    }

    void CopyOut(unsigned offset, unsigned length, void* destination) const
    {
        if (length == 0 || !destination) return;
        const unsigned read = PositionOf(offset);
        const unsigned first = std::min(length, m_maxSize - read);
        std::memcpy(destination, m_storage + read, first);
        std::memcpy(static_cast<unsigned char*>(destination) + first, m_storage, length - first);
    }

    void Drop(unsigned length)
    {
        m_size -= length;
        // Starting over when empty keeps a large ring that is drained often on its first few pages.
        m_read = m_size == 0 ? 0 : PositionOf(length);
    }

    mutable Lockable m_lock;
    unsigned char* m_storage = nullptr;
    unsigned m_maxSize = 0;
    unsigned m_read = 0;
    unsigned m_size = 0;
};

// Walks a ring from its oldest byte without taking any out. It does not know where the held bytes end.
template <typename Lockable>
class CLinearBufferIterator {
public:
    explicit CLinearBufferIterator(const CLinearBuffer<Lockable>* ring)
    {
        if (!ring) return;
        m_begin = ring->m_storage;
        m_end = m_begin + ring->m_maxSize;
        m_position = m_begin + ring->m_read;
    }

    unsigned char operator*() const { return *m_position; }

    CLinearBufferIterator operator++(int)
    {
        const CLinearBufferIterator before = *this;
        if (++m_position == m_end) m_position = m_begin;
        return before;
    }

private:
    const unsigned char* m_begin = nullptr;
    const unsigned char* m_end = nullptr;
    const unsigned char* m_position = nullptr;
};

using ByteRing = CLinearBuffer<RecursiveMutex>;

}  // namespace Dashcommon
