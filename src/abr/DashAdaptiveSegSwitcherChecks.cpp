// Whether the default rule may make a switch: the buffer thresholds, the host's groups and tiers, the upgrade timer.
#include "abr/DashAdaptiveSegSwitcher.h"
#include "abr/Rates.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// Rules on a proposed video or audio switch. CheckStreamChange sends a climb through the buffer
// threshold and, for video, through groups, tiers and the upgrade timer; a drop is let through,
// and the buffer decides only whether it can count against the last timed climb. Both directions
// share the timer state: CheckUpTimer starts and passes the wait, ConcludeVideoCheck ends it, and
// NoteLowBufferDrop lengthens it after a climb that did not last. newIdx goes in as the wish and
// may come back lower.
constexpr uint32_t kFirstClimbBufferMs = 2000;
constexpr uint32_t kLongSegmentMs = 10000;

constexpr int kUntimedGroupClimbs = 2;

// A drop within this many timer lengths of a timed climb shows that the climb came too early.
constexpr int64_t kProbationTimerLengths = 5;

void LogGroupChange(int curGroup, int newGroup)
{
    DASH_LOG("[DASH_BW] Video Bitrate Group Changed %d -> %d", curGroup, newGroup);
}

}  // namespace

bool AdaptiveSegSwitcher::CheckStreamChange(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type)
{
    DASH_LOG("CheckStreamChange:the buf_duration is %d", static_cast<int>(bufferMs));
    bool matched = false;
    // Equal indexes match neither branch and count as no switch.
    if (curIdx < newIdx)
        matched = CheckStreamUp(curIdx, newIdx, bufferMs, type);
    else if (curIdx > newIdx)
        matched = CheckStreamDn(curIdx, newIdx, bufferMs, type);

    const int stream = static_cast<int>(type);
    DASH_LOG("Stream[%d] CheckStreamChange the matched is %s : %d -> %d", stream,
             matched ? "true Bandwidth Switch OK" : "false Bandwidth Switch Pass", curIdx, newIdx);
    DASH_LOG("[DASH_BW] Stream type[%d] Current index[%d],newIndex[%d],buf_duration[%d],matched[%d]", stream, curIdx,
             newIdx, static_cast<int>(bufferMs), matched);
    return matched;
}

bool AdaptiveSegSwitcher::CheckStreamUp(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type)
{
    if (bufferMs < ClimbThresholdMs()) return false;
    // Set for either stream type, so audio that reaches 2000 ms also moves video on to the regular
    // threshold.
    m_noUpThresholdReached = true;
    DASH_LOG("[DASH_BW] CheckStreamUp, buf_duration >= no_up_buf_duration and buf_duration is [%d]",
             static_cast<int>(bufferMs));

    if (type == StreamType::Video) return CheckVideoUp(curIdx, newIdx);
    DASH_LOG("[DASH_BW] Audio CheckStreamChange(%d, %d), ok, no param", curIdx, newIdx);
    return true;
}

uint32_t AdaptiveSegSwitcher::ClimbThresholdMs() const
{
    if (!m_noUpThresholdReached) {
        DASH_LOG("Before get first AV bandwidth, the no up duration_threshold limit to %u", kFirstClimbBufferMs);
        return kFirstClimbBufferMs;
    }
    // Exactly 10000 ms still uses the configured threshold here, whereas CheckStreamDn already
    // counts it as long.
    if (m_maxSegDuration > kLongSegmentMs) {
        DASH_LOG("large the no up duration_threshold limit to %u", m_maxSegDuration);
        return m_maxSegDuration;
    }
    return m_curModeParams.no_up_buf_duration;
}

bool AdaptiveSegSwitcher::CheckVideoUp(int curIdx, int& newIdx)
{
    const bitrateParam_t* from = VideoParam(curIdx);
    const bitrateParam_t* to = VideoParam(newIdx);
    if (from == nullptr || to == nullptr) {
        ConcludeVideoCheck(curIdx, newIdx, "ok, no param");
        return true;
    }
    if (from->group == to->group) {
        ConcludeVideoCheck(curIdx, newIdx, "ok, same group");
        return true;
    }
    // Tiers are compared after groups, so a climb inside one group passes even if the tiers
    // differ.
    if (from->tier != to->tier) {
        ConcludeVideoCheck(curIdx, newIdx, "fail, no upgrade");
        return false;
    }
    // Counts 0 and 1 pass, so with a timer set the third climb into another group is the first
    // that may have to wait.
    if (m_upCount < kUntimedGroupClimbs || m_upTimer == 0) {
        ++m_upCount;
        ConcludeVideoCheck(curIdx, newIdx, "ok, m_upTimer == 0 && !no_upgrade");
        return true;
    }
    // Looks downwards from the target for the highest entry still in the current group, which
    // needs no timer. With groups 0, 0, 0, 1, 1 a climb from 1 to 4 skips 3 and becomes a climb to
    // 2. The wait begins only when no such entry is left.
    for (int between = newIdx - 1; between > curIdx; --between) {
        const bitrateParam_t* param = VideoParam(between);
        if (param == nullptr || param->group != from->group) continue;
        newIdx = between;
        ConcludeVideoCheck(curIdx, newIdx, "ok, skip up timer check for same group");
        return true;
    }
    return CheckUpTimer(curIdx, newIdx, from->group, to->group);
}

bool AdaptiveSegSwitcher::CheckUpTimer(int curIdx, int newIdx, int curGroup, int newGroup)
{
    // The first request only starts the clock. The refusals in this method bypass
    // ConcludeVideoCheck, which would disarm the timer, so that the wait could never finish.
    if (!m_upTimerArmed) {
        m_upTimerArmed = true;
        m_upTimerStartMs = has_getTime();
        return false;
    }
    if (UpTimerElapsedSec() < m_upTimer) return false;

    // Moves the start to the climb itself, from where NoteLowBufferDrop measures how soon a drop
    // follows.
    m_upTimerStartMs = has_getTime();
    m_upTimerPassed = true;
    ConcludeVideoCheck(curIdx, newIdx, "ok, success up timer check");
    LogGroupChange(curGroup, newGroup);
    return true;
}

// A timer that ran out while no climb was wanted must not wave a later one through.
void AdaptiveSegSwitcher::ExpireUpTimer()
{
    if (!m_upTimerArmed) return;
    const int64_t elapsedSec = UpTimerElapsedSec();
    // Equality keeps the wait alive, because CheckUpTimer lets a climb pass from that second on.
    if (elapsedSec <= m_upTimer) return;

    m_upTimerArmed = false;
    DASH_LOG("[DASH_BW] fail up timer check: elasped(%d) upTimer(%d)", SaturateCast<int>(elapsedSec), m_upTimer);
}

bool AdaptiveSegSwitcher::CheckStreamDn(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type)
{
    DASH_LOG("m_maxSegDuration value is %u", m_maxSegDuration);
    if (type == StreamType::Audio) {
        DASH_LOG("[DASH_BW] Audio CheckStreamChange(%d, %d), ok", curIdx, newIdx);
    } else if (bufferMs >= m_curModeParams.no_down_buf_duration || m_maxSegDuration >= kLongSegmentMs) {
        // m_upTimerPassed stays set here, so this drop does not use up the probation of a timed
        // climb.
        ConcludeVideoCheck(curIdx, newIdx, "ok");
    } else {
        DASH_LOG("[DASH_BW] Video CheckStreamDn, buf_duration < no_down_buf_duration,and buf_duration is [%d]",
                 static_cast<int>(bufferMs));
        NoteLowBufferDrop(curIdx, newIdx);
    }
    return true;
}

void AdaptiveSegSwitcher::NoteLowBufferDrop(int curIdx, int newIdx)
{
    const bitrateParam_t* from = VideoParam(curIdx);
    const bitrateParam_t* to = VideoParam(newIdx);
    if (from == nullptr || to == nullptr) return ConcludeVideoCheck(curIdx, newIdx, "ok, no param");
    if (from->group == to->group) return ConcludeVideoCheck(curIdx, newIdx, "ok, same group");

    // With a 10 second timer, a drop less than 50 seconds after the climb adds m_upTimerStep.
    if (m_upTimerPassed && UpTimerElapsedSec() < kProbationTimerLengths * m_upTimer) {
        m_upTimer = SaturateCast<int>(int64_t{m_upTimer} + m_upTimerStep);
        DASH_LOG("[DASH_BW] Bitrate upgrade timer increased: %d", m_upTimer);
    }
    // Cleared so that one timed climb lengthens the timer at most once.
    m_upTimerPassed = false;
    ConcludeVideoCheck(curIdx, newIdx, "ok, diffrent group");
    LogGroupChange(from->group, to->group);
}

// Every verdict ends the wait for the upgrade timer.
void AdaptiveSegSwitcher::ConcludeVideoCheck(int curIdx, int newIdx, const char* verdict)
{
    m_upTimerArmed = false;
    DASH_LOG("[DASH_BW] Video CheckStreamChange(%d, %d), %s", curIdx, newIdx, verdict);
}

const bitrateParam_t* AdaptiveSegSwitcher::VideoParam(int index) const
{
    // The cast turns -1 into a huge value, so one comparison rejects both ends.
    if (static_cast<size_t>(index) >= m_videoStreamInfos.size()) return nullptr;
    return GetBitrateParam(BandwidthAt(index, m_videoStreamInfos));
}

int64_t AdaptiveSegSwitcher::UpTimerElapsedSec() const
{
    // Whole seconds, rounded down: 9999 ms count as 9, so a 10 second timer still refuses.
    return (has_getTime() - m_upTimerStartMs) / kMsPerSecond;
}

}  // namespace Dashcommon
