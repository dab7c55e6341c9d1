// Bounded wrappers over the C library's printing and copying, and its file opening and sleeping.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace Dashcommon {

// As snprintf: always terminated, and the result is the length that the whole text would have.
int has_sprintf_s(char* buffer, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int has_vsprintf_s(char* buffer, unsigned size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// As memcpy and strncpy, with the count cut to the size of the destination.
void* has_memcpy_s(void* destination, unsigned destinationSize, const void* source, unsigned count);
char* has_strncpy_s(char* destination, unsigned destinationSize, const char* source, unsigned count);

bool has_fopen_s(FILE** file, const char* path, const char* mode);

void has_sleep_ms(unsigned ms);
void has_sleep_us(unsigned us);

}  // namespace Dashcommon
