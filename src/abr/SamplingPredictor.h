// The base of the predictors that measure once per polling interval. It counts the bytes and decides when a poll is
// taken; a derived class turns each poll's measurement into the estimate.
#pragma once

#include <cstdint>

#include "abr/BandwidthPredictorBase.h"
#include "abr/Rates.h"

namespace Dashcommon {

class SamplingPredictor : public BandwidthPredictorBase {
public:
    // All bytes since Start over all the time since Start, idle time included.
    int GetAverageBandwidth() const override;
    void AddRxTimeInfo(long long fromMs, long long toMs, unsigned int bytes) override;
    void ResetRxBaseTime(long long nowMs) override;

protected:
    // What arrived since the last poll that was taken.
    struct Measurement {
        int64_t elapsedMs;
        int64_t spanMs;  // from the first to the last reception; 0 when there was none
        uint64_t bytes;

        int Bps() const { return BitsPerSecond(bytes, spanMs); }
    };

    using BandwidthPredictorBase::BandwidthPredictorBase;

    // Runs with m_lock held.
    virtual void UpdateEstimate(const Measurement& measurement) = 0;

    // A very short span shows the socket buffer being emptied rather than the network's speed.
    bool IsLongEnough(const Measurement& measurement) const;
    void LogEstimate(const Measurement& measurement, int sampleBps, uint32_t samplesHeld) const;

private:
    static constexpr int64_t kUnsetTime = INT64_MAX;

    void OnStart(int64_t nowMs) override;
    void Poll(int64_t nowMs) override;
    bool IsDue(const Measurement& measurement) const;

    int64_t m_monitorStartTime = 0;
    int64_t m_rxFirstTime = kUnsetTime;
    int64_t m_rxLastTime = 0;
    uint64_t m_startBytes = 0;
    uint64_t m_lastPollBytes = 0;
    uint64_t m_totalBytes = 0;
};

}  // namespace Dashcommon
