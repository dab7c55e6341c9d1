// A digest of the state that a pass of the engine thread may change. Two equal digests in a row mean that the later
// pass changed nothing that the next one could act on, so the thread may rest until something happens.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Dashcommon {

class PassMark {
public:
    template <typename... Values>
    void Add(const Values&... values)
    {
        (AddOne(values), ...);
    }

    bool operator==(const PassMark& other) const { return m_digest == other.m_digest; }
    bool operator!=(const PassMark& other) const { return !(*this == other); }

private:
    template <typename Value>
    void AddOne(const Value& value)
    {
        static_assert(std::is_trivially_copyable_v<Value>);
        unsigned char bytes[sizeof(Value)];
        std::memcpy(bytes, &value, sizeof(Value));
        // FNV-1a: a collision only lets the thread rest until the next event or deadline.
        for (unsigned char byte : bytes) m_digest = (m_digest ^ byte) * 1099511628211u;
    }

    uint64_t m_digest = 14695981039346656037u;
};

}  // namespace Dashcommon
