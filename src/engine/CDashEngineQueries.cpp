// What the host can ask about the presentation, its live window and its streams.
#include <algorithm>

#include "engine/CDashEngine.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/HostMemory.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

int64_t AvailabilityStartMs(const MpdContainer& mpd)
{
    return mpd.getAvailabilityStartTimeSec() * kMsPerSecond;
}

// `nowMs` is the server's time since the epoch; both answers count from availabilityStartTime.
int64_t LiveWindowStartMs(const MpdContainer& mpd, int64_t nowMs)
{
    if (mpd.m_timeShiftBufferDepth == kAbsentTime) return mpd.getFirstPeriodStartMs();
    return std::max<int64_t>(0,
                             SaturatingSub(SaturatingSub(nowMs, mpd.m_timeShiftBufferDepth), AvailabilityStartMs(mpd)));
}

int64_t LiveWindowEndMs(const MpdContainer& mpd, int64_t nowMs, int64_t windowStartMs)
{
    const int64_t elapsedMs = SaturatingSub(nowMs, AvailabilityStartMs(mpd));
    if (elapsedMs < 0) {
        DASH_LOG("live endtime is smaller than availabilityStartTime, should not happen %" PRId64 " %" PRId64,
                 AvailabilityStartMs(mpd), nowMs);
        return 0;
    }
    const int64_t totalMs = mpd.m_mediaPresentationDuration;
    if (totalMs != kAbsentTime && totalMs < elapsedMs) {
        DASH_LOG("The *endTime[%" PRId64 "]", totalMs);
        return totalMs;
    }
    // The newest segment is still being made.
    uint32_t segmentMs = 0;
    mpd.getMaxSegmentDuration(&segmentMs);
    if (segmentMs == 0 || segmentMs >= elapsedMs) return elapsedMs;
    const int64_t endMs = std::max(elapsedMs - segmentMs, windowStartMs);
    DASH_LOG("endTime - segment_duration %u = %" PRId64 " ms", segmentMs, endMs);
    return endMs;
}

// Bytes beyond ASCII stay as they are, so that the host reads the manifest's own UTF-8.
std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c < ' ' ? FormatText("\\u%04x", c) : std::string(1, static_cast<char>(c));
    }
    return quoted + '"';
}

// Written by hand: hosts rely on the order of the members.
std::string MpdJson(const MpdContainer& mpd)
{
    const std::pair<const char*, int64_t> numbers[] = {
        {"type", mpd.m_type},
        {"minBufferTime", mpd.m_minBufferTime},
        {"suggestpresentationDelay", mpd.m_suggestedPresentationDelay},
        {"availabilityStartTime", AvailabilityStartMs(mpd)},
        {"minimumUpdatePeriod", mpd.m_minimumUpdatePeriod},
        {"timeShiftBufferDepth", mpd.m_timeShiftBufferDepth},
        {"mediaPresentationDuration", mpd.m_mediaPresentationDuration},
        {"periodStart", mpd.getFirstPeriodStartMs()},
    };
    std::string json = "{";
    for (const auto& [key, value] : numbers) json += JsonString(key) + ":" + std::to_string(value) + ",";
    return json + "\"mrsUrl\":" + JsonString(mpd.m_mrsUrl) + ",\"periodId\":" + JsonString(mpd.m_firstPeriodId) + "}";
}

}  // namespace

// An open raises its events only once its manifest has been read, so that its callbacks find this one and no other.
bool CDashEngine::GetManifestDuration(int64_t* ms) const
{
    const MpdView mpd = m_dataHandler.viewMpd();
    if (mpd->m_type) return m_dataProcessMgr.GetDuration(ms);
    if (mpd->m_mediaPresentationDuration == kAbsentTime) return false;
    *ms = mpd->m_mediaPresentationDuration;
    return true;
}

bool CDashEngine::GetDownloadBufferDuration(uint32_t* ms) const
{
    int64_t positionMs = 0;
    m_dataProcessMgr.GetDownloadBufferDuration(&positionMs);
    *ms = static_cast<uint32_t>(positionMs);
    return true;
}

bool CDashEngine::GetIsLiveStream(uint32_t* live) const
{
    if (!IsOpen()) return false;
    *live = m_dataHandler.isLive();
    return true;
}

bool CDashEngine::GetMediaPresentationDuration(int64_t* ms) const
{
    if (!IsOpen()) return false;
    *ms = m_dataHandler.getTotalDuration();
    return true;
}

bool CDashEngine::GetTimeLineStartTime(int64_t* ms) const
{
    if (!IsOpen()) return false;
    m_dataHandler.GetTimeLineStartTime(ms);
    return true;
}

bool CDashEngine::GetLiveDuration(int64_t* startMs, int64_t* endMs) const
{
    if (!IsOpen()) return false;
    const MpdView mpd = m_dataHandler.viewMpd();
    if (!mpd->m_type) return true;

    const int64_t nowMs = SaturatingMul(getServerTimeSec(), kMsPerSecond);
    *startMs = LiveWindowStartMs(*mpd, nowMs);
    *endMs = LiveWindowEndMs(*mpd, nowMs, *startMs);
    DASH_LOG("the live starttime is %" PRId64 " ms, the live endtime is %" PRId64 " ms", *startMs, *endMs);
    return true;
}

bool CDashEngine::GetIsValidLiveSegment(uint32_t* valid) const
{
    int64_t startMs = 0;
    int64_t endMs = 0;
    if (!GetLiveDuration(&startMs, &endMs)) return false;
    *valid = true;
    if (!m_dataHandler.isLive()) return true;

    int64_t positionMs = 0;
    m_dataProcessMgr.GetDownloadBufferDuration(&positionMs);
    DASH_LOG("the live curtime is %" PRId64 " ms", positionMs);
    *valid = positionMs >= startMs;
    return true;
}

bool CDashEngine::GetAvailabilityStartTime(int64_t* ms) const
{
    if (!IsOpen()) return false;
    const int64_t gapSec = g_timeGapWithServerSec;
    *ms = SaturatingMul(m_dataHandler.viewMpd()->getAvailabilityStartTimeSec() - gapSec, kMsPerSecond);
    DASH_LOG("availabilityStartTime [%" PRId64 "]ms g_timeGapWithServerSec[%" PRId64 "]s", *ms, gapSec);
    return true;
}

bool CDashEngine::GetStartPosition(int64_t* ms) const
{
    *ms = m_dataHandler.isLive() ? m_liveStartMs.load() : 0;
    DASH_LOG("GetStartPosition is %" PRId64, *ms);
    return true;
}

bool CDashEngine::GetL1ServerTime(int64_t* us) const
{
    if (!IsOpen()) return false;
    *us = m_dataHandler.getL1ServerTime();
    DASH_LOG("l1_server_time is %" PRId64, *us);
    return true;
}

bool CDashEngine::GetMpdJsonInfo(char** json) const
{
    if (!IsOpen()) return false;
    HostPtr<char> text = MakeHostText(MpdJson(*m_dataHandler.viewMpd()));
    if (!text) {
        DASH_LOG("Malloc in GetMpdJsonInfo failed ");
        return false;
    }
    *json = text.release();
    return true;
}

bool CDashEngine::GetStreamsInfo(bool* video, bool* audio, bool* subtitle)
{
    if (!IsOpen()) return false;
    *video = m_dataHandler.checkIfContainVideo();
    *audio = m_dataHandler.checkIfContainAudio();
    *subtitle = m_dataHandler.checkIfContainText();
    m_outputMgr.SetSupportTcType(*video, *audio, *subtitle);
    DASH_LOG("*containVideo[%d],*containAudio[%d],*containSubtitle[%d]", *video, *audio, *subtitle);
    return true;
}

bool CDashEngine::IsSubtitleOnly(bool* only) const
{
    if (!IsOpen()) return false;
    *only = m_dataHandler.isSubtitleOnly();
    DASH_LOG("isSubtitleOnly is %s", *only ? "true" : "false");
    return true;
}

bool CDashEngine::GetStreamAttribute(_StreamAttributes** list, StreamType type) const
{
    return IsOpen() && m_dataHandler.GetStreamAttribute(list, type) == kErrNone;
}

bool CDashEngine::GetStreamAttributeEx(_StreamAttributes** list, StreamType type) const
{
    return IsOpen() && m_dataHandler.GetStreamAttributeEx(list, type) == kErrNone;
}

bool CDashEngine::GetStreamAttributeAll(_StreamInfos** list, StreamType type) const
{
    return IsOpen() && m_dataHandler.GetStreamAttributeAll(list, type) == kErrNone;
}

bool CDashEngine::GetExSubtitlePath(char** url) const
{
    if (!IsOpen()) return false;
    // Without memory the host gets NULL, as for a presentation that has no such file.
    m_dataHandler.GetExSubtitlePath(url);
    return true;
}

bool CDashEngine::GetAvailableStreamInfo(DashStreamInfo* infos, uint32_t max, uint32_t* count) const
{
    return IsOpen() && m_dataHandler.GetAvailableStreamInfo(infos, max, count) == kErrNone;
}

bool CDashEngine::GetAudioLanguageCode(uint32_t index, std::string& language) const
{
    return IsOpen() && m_dataProcessMgr.GetAudioTrackInfo(index, language);
}

}  // namespace dashengine
