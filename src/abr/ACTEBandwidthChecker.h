// A predictor for chunked transfers, where the mean rate shows the encoder's pace rather than the network's. It takes
// the time spent waiting for the encoder out of a sliding window of receive reports.
#pragma once

#include <cstdint>
#include <deque>

#include "abr/BandwidthPredictorBase.h"

namespace Dashcommon {

struct _ReceiveInfo_s {
    uint64_t size;      // bytes
    uint64_t duration;  // ms
};

class ACTEBandwidthPredictor final : public BandwidthPredictorBase {
public:
    ACTEBandwidthPredictor();

    void SetSampleCount(int count) override;
    int GetAverageBandwidth() const override { return GetCurrentBandwidth(); }
    void AddRxTimeInfo(long long fromMs, long long toMs, unsigned int bytes) override;
    void ResetRxBaseTime(long long /*nowMs*/) override {}

private:
    struct Window {
        std::deque<_ReceiveInfo_s> records;  // oldest first
        _ReceiveInfo_s sum{};

        void Add(const _ReceiveInfo_s& record, uint64_t keepMs);
    };

    void OnStart(int64_t nowMs) override;
    void Poll(int64_t nowMs) override;
    bool Accepts(const _ReceiveInfo_s& record) const;
    int Estimate() const;
    void LogEstimate() const;

    Window m_origWindow;    // every report
    Window m_filterWindow;  // the accepted ones
    uint64_t m_durationKeepThreshold = 0;
    uint64_t m_pollBytes = 0;
    uint64_t m_pollTransferTime = 0;
    bool m_lastAccepted = false;
};

}  // namespace Dashcommon
