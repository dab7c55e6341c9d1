// A joinable thread that calls a routine until it answers false.
#pragma once

#include <pthread.h>

namespace Dashcommon {

// Used by its owner's thread only. The routine sleeps and catches for itself.
class Thread {
public:
    using Routine = bool (*)(void* argument);

    Thread() = default;
    ~Thread() { Detach(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // A thread that this object still has is detached and goes on with its own routine.
    bool Create(Routine routine, void* argument);

    // Both are true when there is no thread, and leave the object without one even when they fail.
    bool Join(void** result = nullptr);
    bool Detach();

    bool IsThread() const { return m_running; }

private:
    pthread_t m_handle{};
    bool m_running = false;
};

}  // namespace Dashcommon
