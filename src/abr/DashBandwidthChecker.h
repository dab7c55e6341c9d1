// The default predictor: the mean of the newest samples.
#pragma once

#include "abr/SampleRing.h"
#include "abr/SamplingPredictor.h"

namespace Dashcommon {

class AvgBandwidthPredictor final : public SamplingPredictor {
public:
    AvgBandwidthPredictor() : SamplingPredictor("AvgBandwidthPredictor") {}

private:
    void UpdateEstimate(const Measurement& measurement) override;

    SampleRing m_samples;
};

}  // namespace Dashcommon
