// Raw storage for the byte buffers. It is never cleared, so that pages nobody writes to cost nothing.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "util/DashCalcUtil.h"

namespace Dashcommon {

// The storage is the C heap, so there is nothing to set up or tear down.
inline int CreateHasMemory(unsigned /*size*/)
{
    return 1;
}

inline int DestroyHasMemory()
{
    return 1;
}

inline bool GetHasMemory(void** memory, size_t size)
{
    *memory = std::malloc(size);
    return *memory != nullptr;
}

inline void FreeHasMemory(void* memory)
{
    std::free(memory);
}

template <typename T>
struct HasAllocator {
    // Null when there is no memory.
    static T* allocate(size_t count)
    {
        void* memory = nullptr;
        if (count <= SIZE_MAX / sizeof(T)) GetHasMemory(&memory, count * sizeof(T));
        return static_cast<T*>(memory);
    }

    static void deallocate(T* memory) { FreeHasMemory(memory); }
};

// Grows an array from new[] to exactly the needed size, keeping its content. Throws as new does.
template <typename T, typename Size>
void has_ensureArraySize(T*& array, Size& capacity, Size needed)
{
    if (capacity >= needed) return;
    T* grown = new T[SaturateCast<size_t>(needed)];
    if (array) std::copy_n(array, capacity, grown);
    delete[] array;
    array = grown;
    capacity = needed;
}

}  // namespace Dashcommon
