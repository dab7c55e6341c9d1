// Turns the transport's reports of received bytes into one throughput estimate.
#pragma once

#include <string>

#include "abr/SwitchMode.h"

namespace Dashcommon {

// Times are wall-clock milliseconds (has_getTime). Bandwidths are bit/s and saturate at the largest int.
// Any thread may call any operation, also with its own locks held: a predictor never calls out.
class IBandwidthPredictor {
public:
    virtual ~IBandwidthPredictor() = default;

    // Start takes the polling interval and the sample count of the mode. The estimate survives a restart.
    virtual bool Start(ESwitchMode mode) = 0;
    virtual bool Stop() = 0;

    // How many of the newest samples the estimate looks at.
    virtual void SetSampleCount(int count) = 0;
    virtual bool IsMonitoring() const = 0;

    // Updates the estimate when one is due, so it may be called far more often than the interval.
    virtual void OnPolling(long long nowMs) = 0;
    virtual void SetMonitorInterval(unsigned int intervalMs) = 0;
    virtual unsigned int GetMonitorInterval() const = 0;

    // A value that is set stands until a poll computes a new one.
    virtual void SetCurrentBandwidth(int bps) = 0;
    virtual int GetCurrentBandwidth() const = 0;
    virtual int GetAverageBandwidth() const = 0;

    virtual void AddRxTimeInfo(long long fromMs, long long toMs, unsigned int bytes) = 0;

    // Restarts the measurement, so that the time a transfer spent paused does not count as slow reception.
    virtual void ResetRxBaseTime(long long nowMs) = 0;

    virtual std::string GetCheckerName() const = 0;
};

}  // namespace Dashcommon
