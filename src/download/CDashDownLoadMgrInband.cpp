// The event messages that segments carry: for the log, for the engine itself, or for the host.
#include "download/CDashDownLoadMgr.h"
#include "presentation/CDashDataHandler.h"
#include "presentation/EventRecords.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

EventTiming TimingOf(const emsg_info_t& message)
{
    return {message.presentationTimeDelta, message.eventDuration, message.timeScale};
}

std::string DataOf(const emsg_info_t& message)
{
    return {message.messageData.begin(), message.messageData.end()};
}

void LogAdSignal(const CDashDataHandler& dataHandler, const emsg_info_t& message, int64_t segmentStartMs)
{
    DASH_LOG("schemeIdUri %s value %s", message.schemeIdUri.c_str(), message.value.c_str());
    DASH_LOG("timeScale %u presentationTimeDelta %u eventDuration %u id %u messageDataSize %u", message.timeScale,
             message.presentationTimeDelta, message.eventDuration, message.id, message.messageDataSize());
    _ADInfo signal{};
    if (dataHandler.loadScte35(&signal, DataOf(message), message.schemeIdUri == kScte35InbandBinaryScheme))
        ReduceAdSignal(signal, TimingOf(message), segmentStartMs);
}

}  // namespace

void CDashDownLoadMgr::OnInbandEvent(emsg_info_t* message, const void* adaptationSet, uint64_t segmentStartUs)
{
    DASH_LOG("this is OnInbandEvent");
    const bool scte35Enabled = IsScte35Enabled(*m_pSettingMgr);
    const auto segmentStartMs = static_cast<int64_t>(segmentStartUs / kUsPerMs);
    const std::string& scheme = message->schemeIdUri;

    if (scheme == kScte35XmlScheme || scheme == kScte35InbandBinaryScheme) {
        if (scte35Enabled) LogAdSignal(*m_pDataHandler, *message, segmentStartMs);
    } else if (scheme == kDashSpecificEventScheme) {
        onDashSpecificEvent(*message, segmentStartMs);
    } else {
        postInbandEvent(*message, adaptationSet);
    }
}

void CDashDownLoadMgr::onDashSpecificEvent(const emsg_info_t& message, int64_t segmentStartMs)
{
    if (message.presentationTimeDelta != 0 || message.eventDuration != 0) {
        DASH_LOG("here comes urn:mpeg:dash:event:2012, update mpd");
        reDownloadManifest();
        return;
    }
    DASH_LOG("set all stream eos");
    m_pDataHandler->updateTotalDuration(segmentStartMs);
    for (StreamType type : kVideoAudioText) m_pDataHandler->setEndOfStream(type);
}

void CDashDownLoadMgr::postInbandEvent(emsg_info_t& message, const void* adaptationSet)
{
    HistoryEmsgEvent& first = m_historyEmsgEvent;
    if (first.adaptationSet && first.adaptationSet != adaptationSet && first.schemeIdUri == message.schemeIdUri &&
        first.value == message.value) {
        DASH_LOG("only one adaption set's event is allowed");
        return;
    }
    EventPtr event = MakeEvent(message.schemeIdUri, message.value, DASH_SOURCE_INBAND, message.id, TimingOf(message),
                               DataOf(message));
    if (!event) return;

    if (first.schemeIdUri.empty()) {
        first = {message.schemeIdUri, message.value, adaptationSet};
        DASH_LOG("record first emit event ");
    }
    message.reset();
    DASH_LOG("Post inband event %p", static_cast<void*>(event.get()));
    m_pPlayerSupport->OnEvent(EVENT_EVENT_INFO, 0, 0, std::move(event));
}

}  // namespace dashengine
