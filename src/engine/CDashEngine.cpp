// Wiring, the engine thread, and teardown.
#include "engine/CDashEngine.h"

#include <sys/prctl.h>

#include <cstdio>

#include "abr/AbrFactory.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"

using namespace Dashcommon;

namespace dashengine {

// Segments of 10 s or more ask for 30 samples whatever is buffered. Above 1500 and up to 6000 ms,
// the count is half the polls that fit into the buffered time: 5000 ms at 250 ms gives 10.
int PredictorSampleCount(uint32_t maxSegmentMs, int32_t bufferedMs, unsigned pollingIntervalMs)
{
    constexpr unsigned kDefaultIntervalMs = 250;
    // An interval of 0 would divide by zero below.
    const int64_t intervalMs = pollingIntervalMs == 0 ? kDefaultIntervalMs : pollingIntervalMs;

    if (maxSegmentMs >= 10000) return 30;
    if (bufferedMs <= 1500) return 3;
    if (bufferedMs <= 6000) return static_cast<int>(bufferedMs / intervalMs / 2);
    return bufferedMs < 8000 ? 10 : 20;
}

CDashEngine::CDashEngine(int id) : m_id(id)
{
    DASH_LOG("CDashEngine Created");
}

// The order matters. The transport and the bitrate components are created before their pointers
// are handed out, and the transport takes its callback from the data process manager once that is
// set up. The transport's loop and the engine thread start last, when everything is wired; if the
// loop fails to start, the thread is not created.
bool CDashEngine::Init()
{
    m_curl = CreateCurl();
    AbrComponents abr = CreateAbrComponents(m_settingMgr);
    m_bwPredictor = std::move(abr.predictor);
    m_bitrateSwitcher = std::move(abr.switcher);

    m_outputMgr.Init(&m_playerSupport, &m_dataProcessMgr, &m_settingMgr);
    m_dataHandler.Init(m_bitrateSwitcher.get(), &m_outputMgr, &m_playerSupport, &m_codecInfo, &m_settingMgr);
    m_bwPredictor->Start(abr.mode);
    m_bitrateSwitcher->Init(abr.mode);
    m_dataProcessMgr.Init(&m_playerSupport, m_curl.get(), &m_dataHandler, m_bwPredictor.get(), m_bitrateSwitcher.get(),
                          &m_outputMgr, &m_reportingHandler, &m_settingMgr);
    m_curl->Init(m_dataProcessMgr.GetCurlCB(), m_bwPredictor.get(), &m_settingMgr);
    return m_curl->StartLoop() && m_thread.Create(ProcessThread, this);
}

bool CDashEngine::ReleaseResource()
{
    m_dataProcessMgr.ReleaseResource();
    return true;
}

void CDashEngine::Quit()
{
    // Only the first call tears down. The destructor calls Quit again, which then just closes the
    // dump files. The pointers are still null if Init has not run.
    if (!m_quit.exchange(true)) {
        if (m_bwPredictor) m_bwPredictor->Stop();
        if (m_bitrateSwitcher) m_bitrateSwitcher->Stop();
        // The engine thread first, so that nothing starts a transfer on a stopped transport.
        m_dataProcessMgr.Nudge();
        m_thread.Join();
        if (m_curl) m_curl->Quit();
        m_dataProcessMgr.Quit();
    }
    m_dumpFiles.Close();
}

// One pass of the engine thread; false ends it. The bitrate rules are fed first, so that the pass
// works with fresh values.
bool CDashEngine::ProcessThread(void* argument)
{
    auto* engine = static_cast<CDashEngine*>(argument);
    if (!engine) return false;
    try {
        engine->m_passLog.Begin();
        prctl(PR_SET_NAME, "DASHEngine");
        engine->feedBitrateRules();
        engine->m_dataProcessMgr.doProcess();
        engine->m_passLog.End(engine->m_dataProcessMgr.StepChanged());
    } catch (...) {
        engine->m_passLog.End(/*changed=*/true);
        std::fputs("#ExtDBG unexpected error, Ext check thread terminated\n", stderr);
        engine->m_threadDied = true;
        // The exception stops here and becomes the engine's error state, which is set under the
        // process lock.
        engine->m_dataProcessMgr.LockProcess();
        engine->m_dataProcessMgr.StateError(kErrFail);
        engine->m_dataProcessMgr.UnlockProcess();
        return false;
    }
    // Quit rings after it has set the flag, so a rest that begins after this test ends at once.
    if (engine->m_quit) return false;
    engine->m_dataProcessMgr.RestAfterPass();
    return !engine->m_quit;
}

void CDashEngine::feedBitrateRules()
{
    const int64_t nowMs = has_getTime();
    // Stays 0 until the engine is open, as the query then writes nothing; the sample count follows
    // the buffer alone.
    uint32_t maxSegmentMs = 0;
    GetMaxSegmentDuration(&maxSegmentMs);
    DASH_LOG("GetMaxSegmentDuration[%u]", maxSegmentMs);

    const uint32_t outputMs = m_outputMgr.GetBufferDuration();
    // Both durations count towards the sample count, while the bitrate selection below gets the
    // output manager's buffer alone.
    const auto bufferedMs = static_cast<int32_t>(outputMs + static_cast<uint32_t>(m_outputMgr.GetmultiQueueDuration()));
    m_bitrateSwitcher->SetMaxSegDuration(maxSegmentMs);
    // Set before the poll, so that the poll already finds the new count.
    m_bwPredictor->SetSampleCount(PredictorSampleCount(maxSegmentMs, bufferedMs, m_bwPredictor->GetMonitorInterval()));
    m_bwPredictor->OnPolling(nowMs);

    if (m_bitrateSwitcher->NeedBitrateSelectionUpdate(nowMs))
        m_bitrateSwitcher->UpdateBitrateSelection(nowMs, m_outputMgr.GetBufferDuration(),
                                                  m_bwPredictor->GetCurrentBandwidth(), m_dataProcessMgr.IsSleep());
}

}  // namespace dashengine
