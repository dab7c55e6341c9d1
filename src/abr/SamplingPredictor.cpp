// Receive bookkeeping and the poll gate of the sampling predictors.
#include "abr/SamplingPredictor.h"

#include <algorithm>

#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// On a fast link a poll is taken before its interval is over, so that the estimate is there for the next segment.
constexpr uint64_t kEarlyPollBytes = 1024 * 1024;

// The shortest spans that count, as fractions of the polling interval.
constexpr uint32_t kEarlyPollSpanDivisor = 40;
constexpr uint32_t kSampleSpanDivisor = 20;

}  // namespace

int SamplingPredictor::GetAverageBandwidth() const
{
    LockGuard guard(m_lock);
    return BitsPerSecond(m_totalBytes - m_startBytes, has_getTime() - m_monitorStartTime);
}

void SamplingPredictor::AddRxTimeInfo(long long fromMs, long long toMs, unsigned int bytes)
{
    LockGuard guard(m_lock);
    m_rxFirstTime = std::min<int64_t>(m_rxFirstTime, fromMs);
    m_rxLastTime = std::max<int64_t>(m_rxLastTime, toMs);
    m_totalBytes += bytes;
}

void SamplingPredictor::ResetRxBaseTime(long long nowMs)
{
    LockGuard guard(m_lock);
    m_rxFirstTime = kUnsetTime;
    m_rxLastTime = nowMs;
    m_lastPollBytes = m_totalBytes;
    m_lastPollTime = nowMs;
}

void SamplingPredictor::OnStart(int64_t nowMs)
{
    m_startBytes = m_totalBytes;
    m_lastPollBytes = m_totalBytes;
    m_monitorStartTime = nowMs;
}

void SamplingPredictor::Poll(int64_t nowMs)
{
    // The clock was set back: no poll would be due until it has caught up, and every span would include the step.
    if (m_lastPollTime - nowMs > m_monitorInterval) return ResetRxBaseTime(nowMs);

    const int64_t spanMs = m_rxLastTime > m_rxFirstTime ? m_rxLastTime - m_rxFirstTime : 0;
    const Measurement measurement{nowMs - m_lastPollTime, spanMs, m_totalBytes - m_lastPollBytes};
    if (!IsDue(measurement)) return;

    UpdateEstimate(measurement);
    m_rxFirstTime = kUnsetTime;
    m_lastPollBytes = m_totalBytes;
    m_lastPollTime = nowMs;
}

bool SamplingPredictor::IsDue(const Measurement& measurement) const
{
    return measurement.elapsedMs > m_monitorInterval ||
           (measurement.bytes > kEarlyPollBytes && measurement.spanMs > m_monitorInterval / kEarlyPollSpanDivisor);
}

bool SamplingPredictor::IsLongEnough(const Measurement& measurement) const
{
    return measurement.spanMs > 0 && measurement.spanMs >= m_monitorInterval / kSampleSpanDivisor;
}

void SamplingPredictor::LogEstimate(const Measurement& measurement, int sampleBps, uint32_t samplesHeld) const
{
    DASH_LOG("[DASH_BW] elapsed %" PRId64 " ms, span %" PRId64 " ms, estimate %.2f Kbps, sample %.2f Kbps, %" PRIu64
             " bytes, sample count %u, samples held %u",
             measurement.elapsedMs, measurement.spanMs, ToKbps(m_currentBandwidth), ToKbps(sampleBps),
             measurement.bytes, m_sampleCount, samplesHeld);
}

}  // namespace Dashcommon
