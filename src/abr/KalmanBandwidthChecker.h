// A predictor that runs the measurements through a one-dimensional Kalman filter.
#pragma once

#include "abr/SamplingPredictor.h"

namespace Dashcommon {

class KalmanBandwidthPredictor final : public SamplingPredictor {
public:
    KalmanBandwidthPredictor() : SamplingPredictor("KalmanBandwidthPredictor") {}

private:
    void UpdateEstimate(const Measurement& measurement) override;

    bool m_filterStarted = false;
    double m_errorCovariance = 0.0;
    int m_lastMeasurement = 0;
};

}  // namespace Dashcommon
