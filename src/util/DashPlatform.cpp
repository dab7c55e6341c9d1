/*
 * Forwards printing, copying, file opening and sleeping to the standard libraries and keeps no
 * state of its own. The two copying functions first cut the count to the size of the destination.
 */
#include "util/DashPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Dashcommon {

int has_sprintf_s(char* buffer, unsigned size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = has_vsprintf_s(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int has_vsprintf_s(char* buffer, unsigned size, const char* format, va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}

void* has_memcpy_s(void* destination, unsigned destinationSize, const void* source, unsigned count)
{
    count = std::min(count, destinationSize);
    // memcpy must not be given null pointers even for zero bytes, so an empty copy skips it.
    return count > 0 ? std::memcpy(destination, source, count) : destination;
}

char* has_strncpy_s(char* destination, unsigned destinationSize, const char* source, unsigned count)
{
    // As with strncpy, a source that fills the whole count leaves no terminator: "abcd" into 4
    // bytes stores just the letters.
    return std::strncpy(destination, source, std::min(count, destinationSize));
}

bool has_fopen_s(FILE** file, const char* path, const char* mode)
{
    *file = std::fopen(path, mode);
    // After a failure `*file` is null.
    return *file != nullptr;
}

void has_sleep_ms(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void has_sleep_us(unsigned us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace Dashcommon
