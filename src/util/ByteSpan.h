// A view of bytes that somebody else owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Dashcommon {

// Copying one copies the pointer and the size, not the bytes. The owner must keep them in place as
// long as a view is used.
class ByteSpan {
public:
    constexpr ByteSpan() = default;
    ByteSpan(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    // Implicit, so a vector can be passed directly. Growing the vector may move its bytes and
    // leave the view dangling.
    ByteSpan(const std::vector<uint8_t>& bytes) : ByteSpan(bytes.data(), bytes.size()) {}
    explicit ByteSpan(std::string_view bytes) : ByteSpan(bytes.data(), bytes.size()) {}

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint8_t* begin() const { return m_data; }
    const uint8_t* end() const { return m_data + m_size; }

    std::string_view AsText() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace Dashcommon
