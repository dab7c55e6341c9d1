#include "util/CDashPlayerSupport.h"

#include "util/DashLog.h"

namespace Dashcommon {

void CPlayerSupport::SetOnEventCallbackEx(void* callback, void* userData)
{
    const LockGuard guard(m_lock);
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
    const auto [callback, userData] = Read(m_eventListener);
    if (!callback) return false;
    reinterpret_cast<EventCallback>(callback)(type, param, value, data, userData);
    return true;
}

int CPlayerSupport::OnDRMError(int code)
{
    const auto [callback, userData] = Read(m_drmErrorListener);
    return callback ? reinterpret_cast<DrmErrorCallback>(callback)(code, userData) : 0;
}

CPlayerSupport::Listener CPlayerSupport::Read(const Listener& listener)
{
    const LockGuard guard(m_lock);
    return listener;
}

}  // namespace Dashcommon
