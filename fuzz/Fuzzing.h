// What the fuzz targets share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/StandIns.h"

#define FUZZ_CHECK(condition) ((condition) ? void() : ::fuzzing::Fail(__FILE__, __LINE__, #condition))

namespace fuzzing {

[[noreturn]] inline void Fail(const char* file, int line, const char* condition)
{
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, condition);
    std::abort();
}

// An input made of several texts has a form feed between them, which no XML document or URL holds.
inline constexpr std::string_view kSeparator = "\f";

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return m_rest.empty(); }

    // Empty once the input has run out.
    std::string Part(std::string_view separator = kSeparator)
    {
        const std::string part(m_rest.substr(0, m_rest.find(separator)));
        m_rest.remove_prefix(std::min(part.size() + separator.size(), m_rest.size()));
        return part;
    }

    std::string Rest() const { return std::string(m_rest); }

private:
    std::string_view m_rest;
};

// A log line's arguments are evaluated only while somebody listens, and on the device somebody always does.
inline void SetLogging(bool on)
{
    using namespace dashplatform::standins;
    SetLogListener(on ? LogListener([](const LogLine&) {}) : LogListener());
}

// For targets in which formatting the lines would take most of the time.
inline void LogSomeInputs(size_t inputSize)
{
    SetLogging(inputSize % 8 == 0);
}

}  // namespace fuzzing
