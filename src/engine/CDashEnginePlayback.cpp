// Open, seek and pull, on the host's threads.
#include "engine/CDashEngine.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

int CDashEngine::BeginOpen(const char* url)
{
    DASH_LOG("BeginOpen START, %s", MaskSecrets(url).c_str());
    // An open drops what an earlier one has buffered, so it must not overlap a pull.
    const LockGuard guard(m_lock);
    const bool begun = !m_threadDied && m_dataProcessMgr.Open(url);
    DASH_LOG("BeginOpen END");
    return begun ? kErrNone : kErrFail;
}

int CDashEngine::EndOpen() const
{
    DASH_LOG("EndOpen START");
    const bool open = IsOpen();
    const int error = GetLastError();
    DASH_LOG("EndOpen END");
    return open || error != kErrNone ? error : kStillOpening;
}

bool CDashEngine::SetWhenOpen(std::atomic<bool>& mode, bool on)
{
    if (!IsOpen()) return false;
    mode = on;
    return true;
}

int CDashEngine::SeekAndPlay(float speed, int64_t timeMs, int trackType, int trackIndex, int repIndex)
{
    DASH_LOG("speed [%f],  time [%" PRId64 "], trackType [%d]TrackIndex [%d], RepresentationIndex [%d]", speed,
             timeMs / kMsPerSecond, trackType, trackIndex, repIndex);
    const LockGuard guard(m_lock);
    // A seek clears the error, and without the engine thread nothing would follow.
    if (!IsOpen() || m_threadDied) return kErrFail;

    uint32_t maxSegmentMs = 0;
    GetMaxSegmentDuration(&maxSegmentMs);
    m_outputMgr.SetMaxSegDuration(maxSegmentMs);
    m_dumpFiles.Restart();

    const int64_t targetMs = seekTarget(timeMs);
    if (m_resumeMode) m_dataHandler.setResumeFlag();
    if (m_openMode.exchange(false)) m_dataHandler.setOpenFlag();
    const int result = m_dataProcessMgr.seekAndPlay(speed, targetMs, trackType, trackIndex, repIndex);
    DASH_LOG("CDashEngine::SeekAndPlay END");
    return result;
}

// On-demand positions count from the application's start time; a first live position must lie in the live window.
int64_t CDashEngine::seekTarget(int64_t timeMs)
{
    const int64_t appStartMs = m_dataHandler.GetAppStartTime() * kMsPerSecond;
    if (!m_dataHandler.isLive()) {
        int64_t durationMs = 0;
        GetDuration(&durationMs);
        return durationMs > appStartMs ? SaturatingAdd(timeMs, appStartMs) : timeMs;
    }

    // The segment at the edge itself is not published yet: a seek that names no position rejoins behind the edge by
    // the delay, as the open's join does, rather than wait for that segment and the refresh that lists it.
    if (timeMs == kAbsentTime) m_dataHandler.setReopenFlag();
    int64_t timeLineStartMs = 0;
    m_dataHandler.GetTimeLineStartTime(&timeLineStartMs);
    int64_t startMs = 0;
    int64_t endMs = 0;
    if (timeLineStartMs != kAbsentTime || !GetLiveDuration(&startMs, &endMs)) return timeMs;
    m_liveStartMs = startMs;
    return timeMs < startMs || timeMs > endMs ? kAbsentTime : timeMs;
}

int CDashEngine::GetData(unsigned size, char* buffer, unsigned* outSize, const int* streamType)
{
    *outSize = 0;
    // A pull never waits: while an open, a seek or another pull has the engine, it has nothing to hand out yet. The
    // error is read all the same, since it stands until the next seek.
    const TryLockGuard guard(m_lock);
    if (const int error = m_threadDied ? kErrFail : GetLastError()) return error;
    if (!guard.Owns() || !IsOpen()) return kErrNone;

    const int result = m_outputMgr.GetData(size, buffer, outSize, streamType);
    DASH_LOG("*streamType[%d] ret[%d] size[%u]", *streamType, result, *outSize);
    m_dumpFiles.Append(static_cast<StreamType>(*streamType), buffer, *outSize);
    return result;
}

bool CDashEngine::Pause()
{
    DASH_LOG("Pause ENTER");
    const bool changed = enableOutput(false);
    DASH_LOG("Pause END");
    return changed;
}

bool CDashEngine::Resume()
{
    DASH_LOG("Resume ENTER");
    const bool changed = enableOutput(true);
    DASH_LOG("Resume END");
    return changed;
}

bool CDashEngine::enableOutput(bool enable)
{
    const LockGuard guard(m_lock);
    const bool changes = m_outputMgr.IsOutputEnabled() != enable;
    m_outputMgr.EnableOutput(enable);
    return changes;
}

}  // namespace dashengine
