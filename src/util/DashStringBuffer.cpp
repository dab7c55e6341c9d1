#include "util/DashStringBuffer.h"

#include <exception>

namespace Dashcommon {

bool StringBuffer::PushBack(const void* data, unsigned length)
{
    try {
        m_bytes.append(static_cast<const char*>(data), length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool StringBuffer::PopFront(unsigned length, void* destination)
{
    if (length > m_bytes.size()) return false;
    if (destination) m_bytes.copy(static_cast<char*>(destination), length);
    m_bytes.erase(0, length);
    return true;
}

bool StringBuffer::PopFrontInto(unsigned length, IOutputBuffer& destination)
{
    return length <= m_bytes.size() && destination.PushBack(m_bytes.data(), length) && PopFront(length, nullptr);
}

bool StringBuffer::GetFront(void* destination) const
{
    if (destination) m_bytes.copy(static_cast<char*>(destination), 1);
    return !m_bytes.empty();
}

unsigned StringBuffer::Clear()
{
    const unsigned dropped = Size();
    m_bytes.clear();
    return dropped;
}

void StringBuffer::Reserve(unsigned capacity)
{
    try {
        if (capacity > m_bytes.capacity()) m_bytes.reserve(capacity);
    } catch (const std::exception&) {
        // Only a hint: PushBack reports it when the bytes really do not fit.
    }
}

}  // namespace Dashcommon
