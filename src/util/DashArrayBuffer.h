// The interfaces of the byte queues through which downloaded data travels.
#pragma once

#include <string>

namespace Dashcommon {

// The writer's side of a queue.
class IOutputBuffer {
public:
    virtual ~IOutputBuffer() = default;

    // All or nothing.
    virtual bool PushBack(const void* data, unsigned length) = 0;

    virtual bool Empty() const = 0;
    virtual unsigned Size() const = 0;
    virtual unsigned FreeSize() const = 0;
    virtual unsigned MaxSize() const = 0;

    // Keeps the content. Changes nothing for 0, below the held size or without memory; MaxSize tells.
    virtual void SetMaxSize(unsigned maxSize) = 0;

    // Has no effect on either kind of queue.
    virtual unsigned AdjustSize(unsigned size) = 0;
};

// Both sides of a queue.
class IArrayBuffer : public IOutputBuffer {
public:
    // Drops the oldest byte, if there is one.
    virtual void PopFront() = 0;

    // All or nothing. A null destination drops the bytes.
    virtual bool PopFront(unsigned length, void* destination) = 0;

    // Whether a byte is held. Copies the oldest one unless the destination is null.
    virtual bool GetFront(void* destination) const = 0;

    // Answers the number of bytes dropped.
    virtual unsigned Clear() = 0;

    // A copy of the whole content.
    virtual std::string GetString() const = 0;

    // Last, so that the slots of the operations above keep their order.
    // Moves bytes to another queue with a single copy. All or nothing, provided that nobody else writes to that queue.
    virtual bool PopFrontInto(unsigned length, IOutputBuffer& destination) = 0;
};

}  // namespace Dashcommon
