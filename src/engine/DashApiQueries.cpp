// The exported functions that ask about the presentation, its streams and its bitrates.
#include "dashengine/DashApi.h"
#include "engine/InstanceList.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"

using namespace Dashcommon;
using namespace dashengine;

namespace {

constexpr int kDurationWaits = 20;
constexpr unsigned kDurationWaitMs = 100;
constexpr uint32_t kMaxBitrateCount = 64;

// A query of the engine's whose arguments are all result pointers.
template <typename Query, typename... Results>
int Ask(int id, Query query, Results*... results)
{
    return QueryEngine(id, [&](CDashEngine& engine) { return (results && ...) && (engine.*query)(results...); });
}

// The same for the queries that log a bad argument.
template <typename Query, typename Result>
int AskChecked(const char* name, int id, Query query, Result* result)
{
    if (result && DashFindStrCtl(id)) return Ask(id, query, result);
    DASH_LOG("%s Invalid param", name);
    return DASH_ERROR;
}

template <typename Query, typename Node>
int AskForList(const char* name, int id, Query query, Node** list, int streamType)
{
    DASH_LOG("%s streamType=%d", name, streamType);
    const int result = QueryEngine(
        id, [&](CDashEngine& engine) { return list && (engine.*query)(list, static_cast<StreamType>(streamType)); });
    DASH_LOG("%s end", name);
    return result;
}

}  // namespace

int DashGetDuration(int id, int64_t* ms)
{
    if (!ms) return DASH_ERROR;
    return QueryInstance(id, [&](DashStrCtl& instance) {
        const CDashEngine& engine = *instance.engine;
        // A callback holds up the open that it would wait for, so it is answered at once from what is known.
        const bool calledBack = engine.IsInsideCallback();
        for (int i = 0; i < kDurationWaits && !calledBack && engine.IsOpenning() && !instance.closing; ++i)
            has_sleep_ms(kDurationWaitMs);
        bool answered = false;
        if (engine.IsOpen()) {
            answered = engine.GetDuration(ms);
        } else if (calledBack) {
            answered = engine.GetManifestDuration(ms);
        }
        DASH_LOG("DashGetDuration =%" PRId64, *ms);
        return answered;
    });
}

int DashGetIsLiveStream(int id, uint32_t* live)
{
    return AskChecked(__func__, id, &CDashEngine::GetIsLiveStream, live);
}

int DashGetMediaPresentationDuration(int id, int64_t* ms)
{
    return Ask(id, &CDashEngine::GetMediaPresentationDuration, ms);
}

int DashGetMaxSegmentDuration(int id, uint32_t* ms)
{
    return Ask(id, &CDashEngine::GetMaxSegmentDuration, ms);
}

int DashGetMaxPlayoutRate(int id, double* rate)
{
    return AskChecked(__func__, id, &CDashEngine::GetMaxPlayoutRate, rate);
}

int DashGetTimeShiftBufferDepth(int id, int64_t* ms)
{
    return AskChecked(__func__, id, &CDashEngine::GetTimeShiftBufferDepth, ms);
}

int DashGetStartDate(int id, DashStartDateInfo* info)
{
    DASH_LOG("DashGetStartDate startstartDate = %p", static_cast<void*>(info));
    const int result = QueryEngine(id, [&](CDashEngine& engine) { return engine.GetStartDate(info); });
    DASH_LOG("DashGetStartDate end");
    return result;
}

int DashGetMpdJsonInfo(int id, char** json)
{
    return Ask(id, &CDashEngine::GetMpdJsonInfo, json);
}

int DashGetTimeLineStartTime(int id, int64_t* ms)
{
    if (!ms) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine& engine) {
        const bool answered = engine.GetTimeLineStartTime(ms);
        DASH_LOG("DashGetTimeLineStartTime =%" PRId64, *ms);
        return answered;
    });
}

int DashGetLiveDuration(int id, int64_t* startMs, int64_t* endMs)
{
    return Ask(id, &CDashEngine::GetLiveDuration, startMs, endMs);
}

int DashGetIsValidLiveSegment(int id, uint32_t* valid)
{
    return Ask(id, &CDashEngine::GetIsValidLiveSegment, valid);
}

int DashGetAvailabilityStartTime(int id, int64_t* ms)
{
    DASH_LOG("DashGetAvailabilityStartTime");
    return Ask(id, &CDashEngine::GetAvailabilityStartTime, ms);
}

int DashGetStartPosition(int id, int64_t* ms)
{
    return Ask(id, &CDashEngine::GetStartPosition, ms);
}

int DashGetDownloadBufferDuration(int id, uint32_t* ms)
{
    return Ask(id, &CDashEngine::GetDownloadBufferDuration, ms);
}

int DashGetL1ServerTime(int id, int64_t* us)
{
    DASH_LOG("DashGetL1ServerTime");
    return Ask(id, &CDashEngine::GetL1ServerTime, us);
}

int DashGetSyncUTCTime(int id, int64_t* ms)
{
    DASH_LOG("DashGetSyncUTCTime");
    if (!ms) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine&) {
        *ms = getServerTimeMs();
        return *ms != 0;
    });
}

int DashGetPrftInfo(int id, _PrftInfos** info)
{
    DASH_LOG("DashGetPrftInfo");
    return Ask(id, &CDashEngine::GetPrftInfo, info);
}

int DashGetStreamsInfo(int id, bool* video, bool* audio, bool* subtitle)
{
    DASH_LOG("DashGetStreamsInfo");
    return Ask(id, &CDashEngine::GetStreamsInfo, video, audio, subtitle);
}

int DashIsSubtitleOnly(int id, bool* only)
{
    return Ask(id, &CDashEngine::IsSubtitleOnly, only);
}

int DashGetStreamAttribute(int id, _StreamAttributes** list, int streamType)
{
    return AskForList(__func__, id, &CDashEngine::GetStreamAttribute, list, streamType);
}

int DashGetStreamAttributeEx(int id, _StreamAttributes** list, int streamType)
{
    return AskForList(__func__, id, &CDashEngine::GetStreamAttributeEx, list, streamType);
}

int DashGetStreamAttributeAll(int id, _StreamInfos** list, int streamType)
{
    return AskForList(__func__, id, &CDashEngine::GetStreamAttributeAll, list, streamType);
}

int DashGetExSubtitlePath(int id, char** url)
{
    DASH_LOG("DashGetExSubtitlePath");
    return Ask(id, &CDashEngine::GetExSubtitlePath, url);
}

int DashGetAvailableBitrates(int id, unsigned long* bitrates, uint32_t max, uint32_t* count)
{
    if (!bitrates || !count) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine& engine) {
        uint32_t current = 0;
        return engine.IsOpen() && engine.GetAdaptiveBitrates(bitrates, max, count, &current);
    });
}

int DashGetCurrentBitrate(int id, unsigned long* bitrate)
{
    if (!bitrate) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine& engine) {
        unsigned long bitrates[kMaxBitrateCount];
        uint32_t count = 0;
        uint32_t current = 0;
        if (!engine.IsOpen() || !engine.GetAdaptiveBitrates(bitrates, kMaxBitrateCount, &count, &current) ||
            current >= count)
            return false;
        *bitrate = bitrates[current];
        return true;
    });
}

int DashGetCurrentBandwidth(int id, uint32_t* bandwidth)
{
    return QueryEngine(id, [&](CDashEngine& engine) {
        if (!bandwidth || !engine.IsOpen()) return false;
        *bandwidth = static_cast<uint32_t>(engine.GetCurrentBandwidth());
        return true;
    });
}

int DashGetAvailableStreamInfo(int id, DashStreamInfo* infos, uint32_t max, uint32_t* count)
{
    return QueryEngine(id,
                       [&](CDashEngine& engine) { return count && engine.GetAvailableStreamInfo(infos, max, count); });
}

int DashGetNumAudioTrack(int id, uint32_t* count)
{
    return Ask(id, &CDashEngine::GetNumAudioTrack, count);
}

int DashGetAudioLanguageCode(int id, uint32_t index, char* language, char* detail)
{
    if (!language || !detail) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine& engine) {
        std::string none;
        return static_cast<int>(engine.GetAudioLanguageCode(index, none));
    });
}

int DashGetAudioTrackInfo(int /*id*/)
{
    return DASH_ERROR;
}
