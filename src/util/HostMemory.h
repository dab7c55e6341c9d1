// Records and texts that pass to the host, which releases them with free(). Each helper answers null without memory.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>
#include <type_traits>

namespace Dashcommon {

struct HostFree {
    void operator()(void* block) const { std::free(block); }
};

// Owns one block until release() hands it over. A record that points to further blocks needs a deleter of its own.
template <typename T, typename Deleter = HostFree>
using HostPtr = std::unique_ptr<T, Deleter>;

// Zero-filled records, side by side in one block; null for a count of 0.
template <typename T, typename Deleter = HostFree>
HostPtr<T, Deleter> MakeHostRecord(size_t count = 1)
{
    static_assert(std::is_trivial_v<T>, "only plain C records pass to the host");
    return HostPtr<T, Deleter>(count > 0 ? static_cast<T*>(std::calloc(count, sizeof(T))) : nullptr);
}

// One zero-filled record and `tailBytes` more in the same block, for a record that ends in an array of open length.
template <typename T>
HostPtr<T> MakeHostRecordWithTail(size_t tailBytes)
{
    static_assert(std::is_trivial_v<T>, "only plain C records pass to the host");
    return HostPtr<T>(static_cast<T*>(std::calloc(1, sizeof(T) + tailBytes)));
}

// A copy of any bytes, followed by a NUL.
inline HostPtr<char> MakeHostText(std::string_view text)
{
    HostPtr<char> copy = MakeHostRecord<char>(text.size() + 1);
    if (copy) text.copy(copy.get(), text.size());
    return copy;
}

}  // namespace Dashcommon
