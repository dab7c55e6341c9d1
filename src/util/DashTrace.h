// A trace writer that the library exports for its host. The engine itself does not use it.
#pragma once

#include "dashengine/DashApi.h"

extern "C" {

// Writes a tagged, time-stamped line to standard error and to the day's trace file. An empty text writes nothing.
DASH_API void HBBTV_RTRACE_Write(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends bytes to the day's trace file, engineMMDD.log in the current directory.
DASH_API void HBBTV_RTRACE_WriteImpl(unsigned int length, const void* data, bool appendNewline);
}
