// The one door through which an engine calls its host.
#pragma once

#include <cstdint>
#include <memory>

#include "util/DashCodes.h"
#include "util/DashMutex.h"

namespace Dashcommon {

// Thread-safe. A callback runs on the raising thread with no lock of the sink held, so it may call back in; the sink
// knows on which threads its callbacks are running.
class CPlayerSupport {
public:
    using EventCallback = void (*)(int code, int param, long long value, void* data, void* userData);
    using DrmErrorCallback = int (*)(int code, void* userData);

    // The callbacks are of the types above, untyped as the host gives them. Null switches one off.
    void SetOnEventCallbackEx(void* callback, void* userData);
    void SetOnDRMErrorCallbackEx(void* callback, void* userData);

    // Answers whether there was a callback. The sink neither copies nor frees the data.
    bool OnEvent(EventType type, int param, int64_t value, void* data);

    // For data that becomes the host's: without a callback its deleter frees it.
    template <typename T, typename Deleter>
    void OnEvent(EventType type, int param, int64_t value, std::unique_ptr<T, Deleter> data)
    {
        // Before the call, because a callback that throws may have freed it already.
        T* const record = data.release();
        if (!OnEvent(type, param, value, record)) data.reset(record);
    }

    // The callback's answer, or 0 without one.
    int OnDRMError(int code);

    // Whether the calling thread is inside a callback of this sink, however deeply nested in callbacks of others.
    bool IsCallingBack() const;

private:
    struct Listener {
        void* callback = nullptr;
        void* userData = nullptr;
    };

    Listener Read(const Listener& listener);

    RecursiveMutex m_lock;
    Listener m_eventListener;
    Listener m_drmErrorListener;
};

}  // namespace Dashcommon
