// Waiting for a condition instead of for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Generous, because emulated and sanitized builds share a busy machine. Only a failing test waits this long.
inline constexpr std::chrono::seconds kDeadline{60};

// How many times longer than in the default build a step may take in a sanitized or emulated one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || DASH_TEST_EMULATED
inline constexpr int kSlowness = 10;
#else
inline constexpr int kSlowness = 1;
#endif

// A bound on the time of a step that is quick, for the build at hand.
constexpr std::chrono::milliseconds Scaled(std::chrono::milliseconds duration)
{
    return duration * kSlowness;
}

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
