// The growable buffers that canonicalisers write to: scratch space on the stack, or the final string itself.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "url/url_parse.h"

namespace Dash_url_canon {

using Dash_url_parse::Component;
using Dash_url_parse::Parsed;

template <typename T>
class CanonOutputT {
public:
    using Text = std::basic_string_view<T>;

    CanonOutputT(const CanonOutputT&) = delete;
    CanonOutputT& operator=(const CanonOutputT&) = delete;
    virtual ~CanonOutputT() = default;

    virtual void Resize(int newCapacity) = 0;

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    T at(int index) const { return m_buffer[index]; }
    // The next write may move the content, which ends the life of these two.
    const T* data() const { return m_buffer; }
    Text view() const { return Text(m_buffer, m_length); }

    // The range of all that was written since the length was `begin`.
    Component Since(int begin) const { return Dash_url_parse::MakeRange(begin, m_length); }
    // Only shortens, or restores an earlier length.
    void set_length(int length) { m_length = length; }

    void push_back(T unit)
    {
        if (m_length < m_capacity || Grow(1)) m_buffer[m_length++] = unit;
    }

    void Append(Text text)
    {
        const auto room = static_cast<size_t>(m_capacity - m_length);
        if (text.size() > room && !Grow(text.size() - room)) return;
        std::copy(text.begin(), text.end(), m_buffer + m_length);
        m_length += static_cast<int>(text.size());
    }

    // Doubles the capacity until it has gained that much. False, and the write is dropped, if an int cannot hold that.
    bool Grow(size_t minAdditional)
    {
        for (int grown = m_capacity > 0 ? m_capacity : kSeedCapacity; grown < kDoublingLimit;) {
            grown *= 2;
            if (static_cast<size_t>(grown - m_capacity) >= minAdditional) {
                Resize(grown);
                return true;
            }
        }
        return false;
    }

protected:
    CanonOutputT() = default;

    void UseStorage(T* buffer, int capacity)
    {
        m_buffer = buffer;
        m_capacity = capacity;
        m_length = std::min(m_length, capacity);
    }

private:
    static constexpr int kSeedCapacity = 16;
    static constexpr int kDoublingLimit = 1 << 30;

    T* m_buffer = nullptr;
    int m_capacity = 0;
    int m_length = 0;
};

// Holds N units within itself and turns to the heap only beyond them.
template <typename T, int N>
class RawCanonOutputT final : public CanonOutputT<T> {
public:
    RawCanonOutputT() { this->UseStorage(m_inline, N); }

    void Resize(int newCapacity) override
    {
        auto storage = std::make_unique<T[]>(newCapacity);
        std::copy_n(this->data(), std::min(this->length(), newCapacity), storage.get());
        m_heap = std::move(storage);
        this->UseStorage(m_heap.get(), newCapacity);
    }

private:
    T m_inline[N];
    std::unique_ptr<T[]> m_heap;
};

using CanonOutput = CanonOutputT<char>;
using CanonOutputW = CanonOutputT<char16_t>;
template <int N>
using RawCanonOutput = RawCanonOutputT<char, N>;
template <int N>
using RawCanonOutputW = RawCanonOutputT<char16_t, N>;

// Scratch space that all but the rarest URLs fit into.
constexpr int kUrlScratchLength = 1024;

// Appends to a borrowed string, which is padded to its capacity until Complete() is called.
class StdStringCanonOutput final : public CanonOutput {
public:
    explicit StdStringCanonOutput(std::string& text) : m_text(text)
    {
        const auto existing = static_cast<int>(text.size());
        Resize(static_cast<int>(text.capacity()));
        set_length(existing);
    }

    void Resize(int newCapacity) override
    {
        m_text.resize(newCapacity);
        UseStorage(m_text.data(), newCapacity);
    }

    void Complete() { Resize(length()); }

private:
    std::string& m_text;
};

}  // namespace Dash_url_canon
