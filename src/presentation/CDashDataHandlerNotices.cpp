// What the host is told about the presentation as a whole: its Periods, for companion screens; its latency targets; its
// preselections; and that none of its video can be decoded.
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "presentation/CDashDataHandler.h"
#include "presentation/EventRecords.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"
#include "util/DashStrutil.h"
#include "util/HostMemory.h"

namespace dashengine {

using Dashcommon::LockGuard;

namespace {

constexpr int kErrorAllVideoFiltered = 2;

struct TemiPeriodDeleter {
    void operator()(TemiPeriodInfo* record) const
    {
        std::free(record->id);
        std::free(record);
    }
};
using TemiPeriodPtr = Dashcommon::HostPtr<TemiPeriodInfo, TemiPeriodDeleter>;

TemiPeriodPtr MakeTemiPeriod(const Period& period)
{
    TemiPeriodPtr record = Dashcommon::MakeHostRecord<TemiPeriodInfo, TemiPeriodDeleter>();
    if (!record) {
        DASH_LOG("tPeriod malloc failed");
        return nullptr;
    }
    record->startMs = period.m_start;
    record->durationMs = period.m_duration;
    if (period.m_id.empty()) return record;

    record->id = Dashcommon::MakeHostText(period.m_id).release();
    if (record->id) return record;
    DASH_LOG("tPeriod->id malloc failed");
    return nullptr;
}

std::string CssCiiText(const MpdContainer& mpd)
{
    Json::Value document;
    document["event"]["type"] = "urn:dvb:css:cii";
    Json::Value& periods = document["event"]["new_periods"] = Json::arrayValue;
    for (const auto& period : mpd.m_periods) {
        DASH_LOG("period_name %s m_startMs%" PRId64 " m_durationMs%" PRId64, period->m_id.c_str(), period->m_start,
                 period->m_duration);
        Json::Value& entry = periods.append(Json::objectValue);
        entry["period_name"] = period->m_id;
        entry["start_ms"] = Json::Int64{period->m_start};
        entry["end_ms"] = Json::Int64{Dashcommon::SaturatingAdd(period->m_start, period->m_duration)};
    }
    return Json::FastWriter().write(document);
}

// The rate has six decimals behind a point; "%f" would write a comma in some of the host's locales.
std::string LowLatencyText(bool on, int64_t targetMs, int64_t maxMs, float maxRate)
{
    constexpr int64_t kMillion = 1'000'000;
    const auto millionths = Dashcommon::SaturateCast<int64_t>(std::nearbyint(std::fabs(double{maxRate}) * kMillion));
    return Dashcommon::FormatText("%d&%" PRId64 "&%" PRId64 "&%s%" PRId64 ".%06" PRId64, on, targetMs, maxMs,
                                  maxRate < 0 ? "-" : "", millionths / kMillion, millionths % kMillion);
}

// Catching up needs a producer reference time to measure the latency against.
std::string LowLatencyConfiguration(const MpdContainer& mpd, const Representation* video)
{
    if (!video || video->m_producerReferenceTime.m_wallClockTime == kAbsentTime) {
        DASH_LOG("current representation not a valid LL stream, turn off catch up");
        DASH_LOG("ConfigLowLatency off");
        return LowLatencyText(false, 0, 0, 1.0f);
    }
    const ProducerReferenceTime& reference = video->m_producerReferenceTime;
    DASH_LOG("ConfigLowLatency on");
    return LowLatencyText(true, mpd.getTargetLatency(reference), mpd.getMaxLatency(reference),
                          mpd.getMaxPlaybackRate(reference));
}

}  // namespace

bool CDashDataHandler::OnTEMIEvent()
{
    const auto& periods = m_mpdContainer.m_periods;
    for (const auto& period : periods) {
        TemiPeriodPtr record = MakeTemiPeriod(*period);
        if (!record) return false;
        m_playerSupport->OnEvent(EVENT_TEMI_PERIODS, static_cast<int>(periods.size()), 0, std::move(record));
    }
    return true;
}

void CDashDataHandler::CheckAndInfoCSS_CII()
{
    DASH_LOG("CheckAndInfoCSS_CII");
    const std::string text = CssCiiText(m_mpdContainer);
    DASH_LOG("CSS_CII info %s", text.c_str());
    EventPtr record = MakeEvent("urn:dvb:css", text, DASH_SOURCE_MPD);
    if (!record) return;
    m_playerSupport->OnEvent(EVENT_CSS_CII, 0, 0, std::move(record));
    DASH_LOG("send event CheckAndInfoCSS_CII");
}

bool CDashDataHandler::CheckAndSetUpLowLatency()
{
    LockGuard guard(m_lock);
    DASH_LOG("CheckAndSetUpLowLatency");
    if (!isLive() || !checkIfContainVideo()) {
        DASH_LOG("not live, or don't contain video stream");
        return false;
    }
    const CDashStream& video = stream(StreamType::Video);
    const bool isLowLatency = video.isLowLatency();
    const bool isForced = m_settingMgr->Get<bool>({"streaming", "lowLatencyEnabled"});
    DASH_LOG("[%s]", isForced ? "true" : "false");
    if (isLowLatency || isForced) {
        std::string text = LowLatencyConfiguration(m_mpdContainer, video.getCurRepresentation());
        m_playerSupport->OnEvent(EVENT_LOW_LATENCY, 0, 0, text.data());
    }
    DASH_LOG("ret [%s]", isLowLatency ? "true" : "false");
    return isLowLatency;
}

void CDashDataHandler::postPreselectionInfo(_PreselectionInfos* infos, uint32_t count)
{
    LockGuard guard(m_lock);
    DASH_LOG("Post preselection info psData[%p], psNum[%d]", static_cast<void*>(infos), static_cast<int>(count));
    m_playerSupport->OnEvent(EVENT_PRESELECTION_INFO, static_cast<int>(count), 0,
                             Dashcommon::HostPtr<_PreselectionInfos>(infos));
}

void CDashDataHandler::checkIfAllVideoFilteredOut()
{
    const auto& periods = m_mpdContainer.m_periods;
    if (std::none_of(periods.begin(), periods.end(), [](const auto& period) { return period->m_allVideoFiltered; })) {
        return;
    }
    char text[] = "all video representation is filtered out by not support codec";
    m_playerSupport->OnEvent(EVENT_ERROR, kErrorAllVideoFiltered, 0, text);
    DASH_LOG("%s", text);
}

}  // namespace dashengine
