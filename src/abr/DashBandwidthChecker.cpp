// The averaging predictor's estimate.
#include "abr/DashBandwidthChecker.h"

#include <algorithm>

namespace Dashcommon {

// Averages the newest m_sampleCount samples, or as many as there are; without any, the estimate
// stays as it was. A measurement that is too short adds no sample and is logged as 0.
void AvgBandwidthPredictor::UpdateEstimate(const Measurement& measurement)
{
    const bool sampled = IsLongEnough(measurement);
    if (sampled) m_samples.Push(measurement.Bps());

    const uint32_t count = std::min(m_sampleCount, m_samples.Size());
    int64_t sum = 0;
    for (uint32_t age = 0; age < count; ++age) sum += m_samples.Newest(age);
    if (count > 0) m_currentBandwidth = static_cast<int>(sum / count);

    LogEstimate(measurement, sampled ? measurement.Bps() : 0, m_samples.Size());
}

}  // namespace Dashcommon
