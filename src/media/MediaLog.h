// The log lines of the parser and the processor, which say whose they are. For their member functions only.
#pragma once

#include "util/DashLog.h"

#define PARSER_LOG(format, ...) DASH_LOG("[%s] " format, m_logTag, ##__VA_ARGS__)

#define TAGGED_PROCESSOR_LOG(tag, format, ...) \
    DASH_LOG(tag "[%p][%d]" format, static_cast<const void*>(this), static_cast<int>(m_streamType), ##__VA_ARGS__)
#define PROCESSOR_LOG(format, ...) TAGGED_PROCESSOR_LOG("", format, ##__VA_ARGS__)
#define PROCESSOR_TIME_LOG(format, ...) TAGGED_PROCESSOR_LOG("[DASH TIME]", format, ##__VA_ARGS__)

// The arguments of four "%c" for a four-character code.
#define FOURCC_CHARS(code)                                                                    \
    static_cast<char>(code), static_cast<char>((code) >> 8), static_cast<char>((code) >> 16), \
        static_cast<char>((code) >> 24)
