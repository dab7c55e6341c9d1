// When the engine thread may rest: a step that changed nothing is not repeated until something happens, or until
// a deadline that only time brings.
#include <algorithm>
#include <chrono>

#include "download/CDashDataProcessMgr.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashPlatform.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// While bytes move the engine thread runs a pass this often.
constexpr unsigned kPassPacingMs = 10;
// The longest rest: a change that the mark misses is acted on after this at the latest.
constexpr int64_t kLongestRestMs = 1000;

}  // namespace

CDashDataProcessMgr::PassMarks CDashDataProcessMgr::passMarks() const
{
    PassMarks marks;
    marks.shape.Add(m_state.load(), m_lastError.load());
    for (StreamType type : kAudioVideoText) {
        marks.shape.Add(m_streamEnd[type].load(), m_dataHandler->StateOf(type), m_dataHandler->isEndOfStream(type),
                        m_dataHandler->isPeriodEnd(type), m_outputMgr->OverflowsTowardGrowth(type));
        marks.levels.Add(m_dataHandler->HasPendingOutput(type), m_outputMgr->GetOutputBuffer(type)->Size());
    }
    m_downloadMgr->AddToPassMarks(marks.shape, marks.levels);
    return marks;
}

// Until more bytes arrive or the host makes room, feeding a type that is blocked changes nothing.
bool CDashDataProcessMgr::isBlocked(StreamType type) const
{
    return !m_dataHandler->Contains(type) || !hasInputToFeed(type) ||
           m_dataHandler->StateOf(type) == STREAM_STATE_MOOFPARSED || m_processDownloadData->IsStoppedByOutput(type);
}

// Processing stopped at a full output, which the host has since drained far enough for a refill.
bool CDashDataProcessMgr::isRefillDue(StreamType type) const
{
    return m_processDownloadData->IsStoppedByOutput(type) && m_outputMgr->WantsRefill(type);
}

void CDashDataProcessMgr::OnRoomMade(StreamType type)
{
    ++m_roomMade;
    if (isRefillDue(type)) Nudge();
}

// The flag of a full output is set after the processor found it full; a pull in between did not see it.
bool CDashDataProcessMgr::roomMadeWhileStopped() const
{
    return m_roomMade != m_roomMadeBeforeStep && std::any_of(kAudioVideoText.begin(), kAudioVideoText.end(),
                                                             [this](StreamType type) { return isRefillDue(type); });
}

void CDashDataProcessMgr::planRest(const PassMarks& before)
{
    const PassMarks after = passMarks();
    const bool allBlocked = std::all_of(kAudioVideoText.begin(), kAudioVideoText.end(),
                                        [this](StreamType type) { return isBlocked(type); });
    // A step that only moved bytes as far as they go leaves nothing for the next one but what an event brings.
    m_stepChanged = after.shape != before.shape || after.levels != before.levels;
    const bool restful = after.shape == before.shape && (!m_stepChanged || allBlocked);
    // A pull asks for a wake whenever the video output is below its mark, which for a presentation without video is
    // always. Only where a transfer can go on does the wake have something to do; a request that comes later rings
    // then. Published before the request is read, as the pull sets it before reading this.
    m_wakeMayResume = m_processDownloadData->CouldResume(IsSleep());
    const bool wakeDue = m_wakeMayResume && m_wakeRequested;
    if (!restful || m_downloadMgr->AwaitsTime() || wakeDue || roomMadeWhileStopped()) {
        m_restMs = 0;
        return;
    }
    const int64_t refreshMs = m_downloadMgr->MsUntilRefresh();
    m_restMs = refreshMs == DashSimpleHeartBeatTimer::kDisabled ? kLongestRestMs
                                                                : std::clamp<int64_t>(refreshMs, 1, kLongestRestMs);
}

void CDashDataProcessMgr::RestAfterPass()
{
    if (m_restMs == 0) return has_sleep_ms(kPassPacingMs);
    const auto start = std::chrono::steady_clock::now();
    m_doorbell.Wait(std::chrono::milliseconds(m_restMs));
    // Whatever cut the rest short is taken at the pace of passes that move bytes: a host that pulls in crumbs would
    // otherwise wake a pass for each of them.
    const auto rested = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (rested.count() < kPassPacingMs) has_sleep_ms(kPassPacingMs - static_cast<unsigned>(rested.count()));
}

}  // namespace dashengine
