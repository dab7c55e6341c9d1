// Starting, stopping and the plain accessors of a predictor.
#include "abr/BandwidthPredictorBase.h"

#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// The mode given to Start selects a polling interval and a sample count, and from then on
// OnPolling passes the time to the derived class's Poll until Stop. The accessors share the same
// lock, so a reader does not meet a half-finished update.
struct Sensitivity {
    uint32_t sampleCount;
    uint32_t intervalMs;
};

constexpr PerSwitchMode<Sensitivity> kSensitivities = {{{15, 300}, {10, 250}, {5, 200}}};

}  // namespace

bool BandwidthPredictorBase::Start(ESwitchMode mode)
{
    LockGuard guard(m_lock);
    DASH_LOG("%s::Start", m_name);
    const Sensitivity& sensitivity = RowForMode(kSensitivities, mode);
    // Start overwrites the interval and the sample count, so values from SetMonitorInterval or
    // SetSampleCount last only if set afterwards.
    m_monitorInterval = sensitivity.intervalMs;
    m_sampleCount = sensitivity.sampleCount;
    m_lastPollTime = has_getTime();
    m_isMonitoring = true;
    // OnStart comes last among the changes so that the derived class finds the new interval, count
    // and start time in place.
    OnStart(m_lastPollTime);
    DASH_LOG("%s::Start", m_name);
    return true;
}

bool BandwidthPredictorBase::Stop()
{
    LockGuard guard(m_lock);
    DASH_LOG("%s::Stop", m_name);
    // Only polling ends; the last estimate can still be read.
    m_isMonitoring = false;
    DASH_LOG("%s::Stop", m_name);
    return true;
}

void BandwidthPredictorBase::SetSampleCount(int count)
{
    LockGuard guard(m_lock);
    m_sampleCount = static_cast<uint32_t>(count);
}

bool BandwidthPredictorBase::IsMonitoring() const
{
    LockGuard guard(m_lock);
    return m_isMonitoring;
}

void BandwidthPredictorBase::OnPolling(long long nowMs)
{
    LockGuard guard(m_lock);
    if (m_isMonitoring) Poll(nowMs);
}

void BandwidthPredictorBase::SetMonitorInterval(unsigned int intervalMs)
{
    LockGuard guard(m_lock);
    m_monitorInterval = intervalMs;
}

unsigned int BandwidthPredictorBase::GetMonitorInterval() const
{
    LockGuard guard(m_lock);
    return m_monitorInterval;
}

void BandwidthPredictorBase::SetCurrentBandwidth(int bps)
{
    LockGuard guard(m_lock);
    m_currentBandwidth = bps;
}

int BandwidthPredictorBase::GetCurrentBandwidth() const
{
    LockGuard guard(m_lock);
    return m_currentBandwidth;
}

}  // namespace Dashcommon
