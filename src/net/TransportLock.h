// How the transport thread gives way to other threads, and how they call it back to work (it sleeps on a Doorbell).
#pragma once

#include <atomic>

#include "net/CurlHandles.h"
#include "util/DashDoorbell.h"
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

}  // namespace Dashcommon
