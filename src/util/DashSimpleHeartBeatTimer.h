// An interval timer that its owner polls. It has no thread and no lock.
#pragma once

#include <cstdint>

namespace Dashcommon {

class DashSimpleHeartBeatTimer {
public:
    static constexpr int64_t kDisabled = -1;

    // A new interval starts now; the current one changes nothing, so it may be set on every pass.
    void setHeartBeatInterval(int64_t intervalMs);

    // Beats stay on the grid of whole intervals, and those missed while nobody polled count as one.
    bool checkIfHeartBeatOccurred();

    // Milliseconds until the next beat, 0 when one is due, kDisabled while stopped.
    int64_t msUntilHeartBeat() const;

    void stop() { m_interval = kDisabled; }
    bool checkIfEnabled() const { return m_interval != kDisabled; }

private:
    int64_t m_lastHeartBeatTime = -1;
    int64_t m_interval = kDisabled;
};

}  // namespace Dashcommon
