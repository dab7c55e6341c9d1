// What a thread sleeps on while it has nothing to do, and what the others ring when they give it something.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace Dashcommon {

class Doorbell {
public:
    void Ring()
    {
        const std::lock_guard guard(m_mutex);
        m_rung = true;
        m_changed.notify_one();
    }

    // Forgets the rings so far: the sleeper is about to look at everything anyway.
    void Clear()
    {
        const std::lock_guard guard(m_mutex);
        m_rung = false;
    }

    // Returns at once when it rang since the last wait or Clear.
    void Wait(std::chrono::milliseconds atMost)
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait_for(guard, atMost, [this] { return std::exchange(m_rung, false); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_rung = false;
};

}  // namespace Dashcommon
