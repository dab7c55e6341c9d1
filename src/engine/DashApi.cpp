// The exported functions of an engine's life: init, open, seek, pull and close.
#include "dashengine/DashApi.h"

#include <cmath>

#include "engine/InstanceList.h"
#include "engine/ResultCodes.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"

using namespace Dashcommon;
using namespace dashengine;

namespace {

constexpr int kResultNotFiled = 1;
constexpr float kMaxSpeed = 16.0f;

constexpr unsigned kOpenPollMs = 100;
constexpr unsigned kOpenTimeoutMs = 30000;
constexpr unsigned kReopenDelayMs = 3000;

// A server that does not answer at all is tried again for as long as there is time.
int OpenAndWait(DashStrCtl& instance, const char* url)
{
    CDashEngine& engine = *instance.engine;
    unsigned waitedMs = 0;
    const auto wait = [&](unsigned ms) {
        for (const unsigned until = waitedMs + ms; waitedMs < until && !instance.closing; waitedMs += kOpenPollMs)
            has_sleep_ms(kOpenPollMs);
        return !instance.closing;
    };

    if (engine.BeginOpen(url) != kErrNone) return DASH_ERROR;
    int code = CDashEngine::kStillOpening;
    int retries = 0;
    while (code == CDashEngine::kStillOpening && waitedMs < kOpenTimeoutMs) {
        if (!wait(kOpenPollMs)) return DASH_ERROR;
        code = engine.EndOpen();
        if (code != kErrMpdDownloadNoStatus || waitedMs + kReopenDelayMs >= kOpenTimeoutMs) continue;

        if (!wait(kReopenDelayMs) || engine.BeginOpen(url) != kErrNone) return DASH_ERROR;
        code = CDashEngine::kStillOpening;
        ++retries;
    }
    if (retries > 0) DASH_LOG("DashStreamOpen mpd_retry_count [%d]", retries);
    return OpenResultOf(code);
}

int _Play(CDashEngine& engine, float speed, int64_t timeMs, int trackType, int trackIndex, int repIndex)
{
    const bool invalid = std::isnan(speed) || speed == 0.0f || std::fabs(speed) > kMaxSpeed;
    DASH_LOG("the status is %d", invalid ? DASH_ERROR_INVALID_SPEED : DASH_ERROR);
    if (invalid) return DASH_ERROR_INVALID_SPEED;

    if (engine.IsPause()) engine.Resume();
    DASH_LOG("engine->SeekAndPlay");
    return engine.SeekAndPlay(speed, timeMs, trackType, trackIndex, repIndex) == kErrNone ? DASH_OK : DASH_ERROR;
}

// Open, seek, pull and close wait for locks that the raiser of an event holds, for the very call that raised it, or for
// the thread that runs the callback; so a callback of the same engine cannot make them.
bool Refused(const CDashEngine& engine)
{
    if (!engine.IsInsideCallback()) return false;
    DASH_LOG("refused inside the engine's own event callback");
    return true;
}

template <typename Action>
int OutsideCallbacks(int id, Action action, bool nudges = true)
{
    return WithEngine(
        id, [&](CDashEngine& engine) { return Refused(engine) ? DASH_ERROR : action(engine); }, nudges);
}

}  // namespace

int DashStreamInit(int id)
{
    std::unique_ptr<DashStrCtl> instance;
    try {
        DASH_LOG("DashStreamInit");
        instance = std::make_unique<DashStrCtl>();
        if (instance->curl.Failed()) {
            DASH_LOG("Dash curl init fail");
            return DASH_ERROR;
        }
        instance->id = id;
        instance->engine = CDashEngine::Create(id);
        DASH_LOG("DASH 2017 %s.%s Release Date %s", "3", "14", "2022_6_28_00_00");
        if (!instance->engine->Init()) return DASH_ERROR;
    } catch (const std::exception&) {
        return DASH_ERROR;
    }
    try {
        DashAddStrCtl(std::move(instance));
    } catch (const std::exception&) {
        return kResultNotFiled;
    }
    return DASH_OK;
}

int DashStreamOpen(int id, const char* url, int64_t startMs, float speed, int trackType, int trackIndex, int repIndex,
                   uint32_t /*unused*/)
{
    if (!url) return DASH_ERROR;
    return WithoutThrowing([&]() -> int {
        DASH_LOG("DashStreamOpen url[%s] start[%" PRId64 "] speed[%f] trackType[%d] trackIndex[%d] repIndex[%d]",
                 MaskSecrets(url).c_str(), startMs, speed, trackType, trackIndex, repIndex);
        const InstanceCall instance = DashFindStrCtl(id);
        if (!instance || Refused(*instance->engine)) return DASH_ERROR;
        if (const int result = OpenAndWait(*instance, url)) return result;

        CDashEngine& engine = *instance->engine;
        // The start belongs to this open and its seeks, not to the opens after it.
        engine.SetResumeMode(startMs > 0);
        engine.SetOpenMode(true);
        return _Play(engine, speed, startMs, trackType, trackIndex, repIndex);
    });
}

int DashStreamGetData(int id, char* buffer, unsigned int size, unsigned int* outSize, int* streamType,
                      uint32_t mustBeZero)
{
    if (!buffer || !outSize || !streamType || mustBeZero != 0) return DASH_ERROR;
    return OutsideCallbacks(
        id,
        [&](CDashEngine& engine) {
            const int result = PullResultOf(engine.GetData(size, buffer, outSize, streamType));
            if (*outSize != 0 || result != DASH_OK)
                DASH_LOG("DashGetData: req=%u,pRet=%u,st=%d", size, *outSize, result);
            return result;
        },
        /*nudges=*/false);
}

int DashStreamSeek(int id, int64_t positionMs, float speed, int trackType, int trackIndex, int repIndex)
{
    DASH_LOG("DashStreamSeek position[%" PRId64 "] speed[%f] trackType[%d] trackIndex[%d] repIndex[%d]", positionMs,
             speed, trackType, trackIndex, repIndex);
    return OutsideCallbacks(
        id, [&](CDashEngine& engine) { return _Play(engine, speed, positionMs, trackType, trackIndex, repIndex); });
}

int DashStreamSetSpeed(int id, int64_t positionSec, float speed)
{
    DASH_LOG("DashStreamSetSpeed: %d,%" PRIu64 ",%f", id, static_cast<uint64_t>(positionSec), speed);
    const TrackRequest none;
    return OutsideCallbacks(id, [&](CDashEngine& engine) {
        return _Play(engine, speed, SaturatingMul(positionSec, kMsPerSecond), none.type, none.trackIndex,
                     none.repIndex);
    });
}

int DashStreamClose(int id)
{
    return WithoutThrowing([&] {
        DASH_LOG("DashStreamClose");
        if (OutsideCallbacks(id, [](CDashEngine&) { return DASH_OK; }) != DASH_OK) return DASH_ERROR;
        const std::unique_ptr<DashStrCtl> instance = DashDeleteById(id);
        if (!instance) return DASH_ERROR;

        DASH_LOG("ReleaseResource---start");
        instance->engine->ReleaseResource();
        DASH_LOG("ReleaseResource---end");
        instance->engine->Quit();
        return DASH_OK;
    });
}

void DashClearInst(void)
{
    try {
        DASH_LOG("DashClearInst");
        ForgetInstances();
    } catch (const std::exception&) {
        // Without memory the ids stay known, and there is nobody to tell.
    }
}
