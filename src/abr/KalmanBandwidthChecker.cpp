// The Kalman predictor's estimate.
#include "abr/KalmanBandwidthChecker.h"

#include <cmath>

#include "util/DashLog.h"

namespace Dashcommon {
namespace {

double Distance(double a, double b)
{
    return std::abs(a - b);
}

}  // namespace

// Both noise terms come from the data: a measurement far from the estimate is trusted less, and one far from the last
// measurement makes the estimate less certain.
void KalmanBandwidthPredictor::UpdateEstimate(const Measurement& measurement)
{
    const int measured = IsLongEnough(measurement) ? measurement.Bps() : m_lastMeasurement;
    const double measurementNoise = Distance(measured, m_currentBandwidth);
    m_errorCovariance += Distance(measured, m_lastMeasurement);

    if (!m_filterStarted) {
        m_currentBandwidth = measured;
        m_filterStarted = true;
    }

    const double totalError = m_errorCovariance + measurementNoise;
    const double gain = totalError > 0 ? m_errorCovariance / totalError : 0;
    const double innovation = static_cast<double>(measured) - m_currentBandwidth;
    m_currentBandwidth = SaturateCast<int>(m_currentBandwidth + static_cast<int64_t>(innovation * gain));
    m_errorCovariance *= 1 - gain;
    m_lastMeasurement = measured;

    DASH_LOG("[DASH_BW] curpredbw %5.2f Kbps", ToKbps(m_currentBandwidth));
}

}  // namespace Dashcommon
