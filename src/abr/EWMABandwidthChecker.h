// A predictor that keeps an exponentially weighted moving average of the samples.
#pragma once

#include "abr/SampleRing.h"
#include "abr/SamplingPredictor.h"

namespace Dashcommon {

class EWMAandwidthPredictor final : public SamplingPredictor {
public:
    EWMAandwidthPredictor() : SamplingPredictor("EWMAandwidthPredictor") {}

private:
    void UpdateEstimate(const Measurement& measurement) override;

    SampleRing m_samples;
    int m_lastEstimate = 0;  // unlike m_currentBandwidth, out of SetCurrentBandwidth's reach
};

}  // namespace Dashcommon
