/*
 * Passes events and DRM errors to the host's callbacks and records, for each thread, which sinks
 * are calling back. To raise one, a sink copies the listener under its lock, releases the lock and
 * keeps a CallingBack frame on the stack during the call. IsCallingBack walks those frames.
 */
#include "util/CDashPlayerSupport.h"

#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// The callbacks that are running on this thread, innermost first. Each frame lives on the stack of its call.
struct CallbackFrame {
    const CPlayerSupport* sink;
    const CallbackFrame* outer;
};

thread_local const CallbackFrame* t_innermostCallback = nullptr;

// Also when the callback throws.
class CallingBack {
public:
    // The frame saves the old head before it becomes the head itself. Frames must end in reverse
    // order of their creation, as local variables do.
    explicit CallingBack(const CPlayerSupport* sink) : m_frame{sink, t_innermostCallback}
    {
        t_innermostCallback = &m_frame;
    }
    ~CallingBack() { t_innermostCallback = m_frame.outer; }
    CallingBack(const CallingBack&) = delete;
    CallingBack& operator=(const CallingBack&) = delete;

private:
    const CallbackFrame m_frame;
};

}  // namespace

void CPlayerSupport::SetOnEventCallbackEx(void* callback, void* userData)
{
    const LockGuard guard(m_lock);
    // Both fields change under one lock, so no call pairs a new callback with old user data.
    m_eventListener = {callback, userData};
}

void CPlayerSupport::SetOnDRMErrorCallbackEx(void* callback, void* userData)
{
    const LockGuard guard(m_lock);
    m_drmErrorListener = {callback, userData};
}

bool CPlayerSupport::OnEvent(EventType type, int param, int64_t value, void* data)
{
    DASH_LOG("OnEvent function in type [%d]", type);
    // A call that has read the old pair still uses it after the listener is replaced.
    const auto [callback, userData] = Read(m_eventListener);
    if (!callback) return false;
    const CallingBack frame(this);
    reinterpret_cast<EventCallback>(callback)(type, param, value, data, userData);
    return true;
}

int CPlayerSupport::OnDRMError(int code)
{
    const auto [callback, userData] = Read(m_drmErrorListener);
    if (!callback) return 0;
    const CallingBack frame(this);
    return reinterpret_cast<DrmErrorCallback>(callback)(code, userData);
}

bool CPlayerSupport::IsCallingBack() const
{
    for (const CallbackFrame* frame = t_innermostCallback; frame; frame = frame->outer)
        if (frame->sink == this) return true;
    return false;
}

CPlayerSupport::Listener CPlayerSupport::Read(const Listener& listener)
{
    const LockGuard guard(m_lock);
    return listener;
}

}  // namespace Dashcommon
