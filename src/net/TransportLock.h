// How the transport thread gives way to other threads, and how they call it back to work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "net/CurlHandles.h"
#include "util/DashMutex.h"

namespace Dashcommon {

// A recursive lock that its holder may keep while it waits for the network: whoever wants it ends that wait.
class TransportLock {
public:
    explicit TransportLock(ICurlMulti& multi) : m_multi(multi) {}

    void Lock()
    {
        if (m_mutex.TryLock()) return;
        ++m_waiters;
        m_multi.Wakeup();
        m_mutex.Lock();
        --m_waiters;
    }

    void Unlock() { m_mutex.Unlock(); }

    bool IsWanted() const { return m_waiters > 0; }

private:
    ICurlMulti& m_multi;
    RecursiveMutex m_mutex;
    std::atomic<int> m_waiters{0};
};

// What the transport thread sleeps on, without the lock, while no transfer can move.
class Doorbell {
public:
    void Ring()
    {
        const std::lock_guard guard(m_mutex);
        m_rung = true;
        m_changed.notify_one();
    }

    // Returns at once when it rang since the last wait.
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
