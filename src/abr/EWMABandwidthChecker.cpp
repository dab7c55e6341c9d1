// The exponentially weighted predictor's estimate.
#include "abr/EWMABandwidthChecker.h"

namespace Dashcommon {
namespace {

constexpr double kAlpha = 0.35;  // the weight of the newest sample

int Blend(int newest, int previous)
{
    return SaturateCast<int>(kAlpha * newest + (1 - kAlpha) * previous);
}

}  // namespace

void EWMAandwidthPredictor::UpdateEstimate(const Measurement& measurement)
{
    if (measurement.spanMs > 0) m_samples.Push(measurement.Bps());

    // A poll without a sample blends the newest one in again, so the estimate settles on it while the link is idle.
    if (m_samples.Size() > 0) {
        m_lastEstimate = m_samples.Size() == 1 ? m_samples.Newest() : Blend(m_samples.Newest(), m_lastEstimate);
        m_currentBandwidth = m_lastEstimate;
    }
    LogEstimate(measurement, measurement.Bps(), m_samples.Size());
}

}  // namespace Dashcommon
