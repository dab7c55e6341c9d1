#include "util/DashSimpleHeartBeatTimer.h"

#include <algorithm>

#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace Dashcommon {

void DashSimpleHeartBeatTimer::setHeartBeatInterval(int64_t intervalMs)
{
    if (intervalMs == m_interval) return;
    m_interval = intervalMs;
    DASH_LOG("setHeartBeatInterval m_interval[%" PRId64 "]", m_interval);
    m_lastHeartBeatTime = has_getTime();
}

bool DashSimpleHeartBeatTimer::checkIfHeartBeatOccurred()
{
    if (!checkIfEnabled()) return false;
    const int64_t nowMs = has_getTime();
    // A clock that was set back would otherwise silence the timer until it has caught up.
    m_lastHeartBeatTime = std::min(m_lastHeartBeatTime, nowMs);
    const int64_t passedMs = nowMs - m_lastHeartBeatTime;
    if (passedMs < m_interval) return false;

    DASH_LOG("passedTime [%" PRId64 "], heartbeat occurred, update m_lastHeartBeatTime", passedMs);
    if (m_interval > 0) m_lastHeartBeatTime += passedMs - passedMs % m_interval;
    return true;
}

int64_t DashSimpleHeartBeatTimer::msUntilHeartBeat() const
{
    if (!checkIfEnabled()) return kDisabled;
    const int64_t passedMs = has_getTime() - m_lastHeartBeatTime;
    return std::max<int64_t>(m_interval - passedMs, 0);
}

}  // namespace Dashcommon
