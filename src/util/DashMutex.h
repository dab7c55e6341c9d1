// The engine's locks and their scope guard.
#pragma once

#include <pthread.h>

namespace Dashcommon {

// The POSIX type is a template argument, so which locking rules hold is fixed at compile time and
// the two kinds below are distinct types.
template <int kPosixType>
class BasicMutex {
public:
    BasicMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, kPosixType);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~BasicMutex() { pthread_mutex_destroy(&m_mutex); }
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    // Lock and Unlock answer the POSIX result code.
    int Lock() { return pthread_mutex_lock(&m_mutex); }
    int Unlock() { return pthread_mutex_unlock(&m_mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex;
};

// A thread that holds this lock must not lock it again, since POSIX leaves the outcome undefined.
class Mutex : public BasicMutex<PTHREAD_MUTEX_DEFAULT> {};
// The holder may lock again and must unlock as often. CLinearBuffer relies on this: GetString
// holds the lock while it calls GetArray, which takes it too.
class RecursiveMutex : public BasicMutex<PTHREAD_MUTEX_RECURSIVE> {};

template <typename Lockable>
class LockGuard {
public:
    explicit LockGuard(Lockable& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    // A reference, so the lock must outlive its guard.
    Lockable& m_lock;
};

// Holds the lock only when it was free at once.
template <typename Lockable>
class TryLockGuard {
public:
    explicit TryLockGuard(Lockable& lock) : m_lock(lock), m_owns(lock.TryLock()) {}
    ~TryLockGuard()
    {
        // Without this test a failed attempt would go on to release a lock that another holder
        // has.
        if (m_owns) m_lock.Unlock();
    }
    TryLockGuard(const TryLockGuard&) = delete;
    TryLockGuard& operator=(const TryLockGuard&) = delete;

    bool Owns() const { return m_owns; }

private:
    Lockable& m_lock;
    const bool m_owns;
};

}  // namespace Dashcommon
