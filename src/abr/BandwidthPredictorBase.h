// What all predictors share: the lock, the monitoring state, the sensitivity and the current estimate.
#pragma once

#include <cstdint>

#include "abr/IBandwidthPredictor.h"
#include "util/DashMutex.h"

namespace Dashcommon {

class BandwidthPredictorBase : public IBandwidthPredictor {
public:
    bool Start(ESwitchMode mode) override;
    bool Stop() override;
    void SetSampleCount(int count) override;
    bool IsMonitoring() const override;
    void OnPolling(long long nowMs) override;
    void SetMonitorInterval(unsigned int intervalMs) override;
    unsigned int GetMonitorInterval() const override;
    void SetCurrentBandwidth(int bps) override;
    int GetCurrentBandwidth() const override;
    std::string GetCheckerName() const override { return m_name; }

protected:
    explicit BandwidthPredictorBase(const char* name) : m_name(name) {}

    // Both run with m_lock held, Poll only while monitoring.
    virtual void OnStart(int64_t nowMs) = 0;
    virtual void Poll(int64_t nowMs) = 0;

    mutable RecursiveMutex m_lock;  // guards every member, those of the derived classes too
    uint32_t m_monitorInterval = 0;
    uint32_t m_sampleCount = 0;
    int m_currentBandwidth = 0;
    int64_t m_lastPollTime = 0;

private:
    const char* const m_name;
    bool m_isMonitoring = false;
};

}  // namespace Dashcommon
