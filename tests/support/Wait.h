// Waiting for a condition instead of for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Generous, because emulated and sanitized builds share a busy machine. Only a failing test waits this long.
inline constexpr std::chrono::seconds kDeadline{60};

template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition&& holds, std::chrono::milliseconds deadline = kDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
