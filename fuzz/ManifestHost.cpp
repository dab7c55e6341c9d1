/*
 * Checks and releases what a data handler gives out, along two paths. TakeEvent is a callback that
 * gets an untyped pointer and chooses the record type, and with it the way to free it, from the
 * event code alone. AskEverything makes the queries itself, walks the lists they return and drops
 * the plain answers. Nothing is kept between calls, so a record has to be released in the call
 * that receives it.
 */
#include "ManifestHost.h"

#include <cstring>
#include <utility>

#include "Fuzzing.h"
#include "presentation/EventRecords.h"

namespace fuzzing {
namespace {

using namespace dashengine;
using Dashcommon::HostPtr;

template <size_t N>
bool IsTerminated(const char (&text)[N])
{
    // The search stops at N, so an array without a terminator is reported and not read past its
    // end.
    return std::memchr(text, '\0', N) != nullptr;
}

void TakePreselections(_PreselectionInfos* data, int count)
{
    const HostPtr<_PreselectionInfos> infos(data);
    std::for_each(data, data + count, [](const _PreselectionInfos& info) {
        FUZZ_CHECK(IsTerminated(info.id) && IsTerminated(info.preselectionComponents));
        FUZZ_CHECK(IsTerminated(info.lang) && IsTerminated(info.role));
    });
}

void TakeList(_StreamAttributes* node)
{
    // Indexes must run 0, 1, 2 in list order, without gaps or repeats.
    for (uint32_t position = 0; node; ++position) {
        FUZZ_CHECK(node->attrIndex == position);
        FUZZ_CHECK(IsTerminated(node->typeName) && IsTerminated(node->codecs) && IsTerminated(node->language));
        // The next pointer is read and stored in node before the old node is freed; freeing first
        // would read released memory.
        std::free(std::exchange(node, node->next));
    }
}

void TakeList(_StreamInfos* node)
{
    while (node) {
        FUZZ_CHECK(IsTerminated(node->language) && node->roleCount <= std::size(node->roles));
        // Covers the slots beyond roleCount too, so unused ones must also be terminated.
        for (const auto& role : node->roles) FUZZ_CHECK(IsTerminated(role));
        for (uint32_t i = 0; i < node->repCount; ++i) {
            FUZZ_CHECK(IsTerminated(node->entries[i].codecs));
            // Bandwidths may repeat but not fall: 300, 300, 800 passes, 800, 300 does not.
            FUZZ_CHECK(i == 0 || node->entries[i - 1].bandwidth <= node->entries[i].bandwidth);
        }
        std::free(std::exchange(node, node->next));
    }
}

template <typename Node>
void AskForList(const CDashDataHandler& handler, int (CDashDataHandler::*query)(Node**, StreamType) const)
{
    for (StreamType type : kVideoAudioText) {
        // If the query leaves this null, TakeList does nothing.
        Node* list = nullptr;
        (handler.*query)(&list, type);
        TakeList(list);
    }
}

void AskForRecords(CDashDataHandler& handler)
{
    AskForList(handler, &CDashDataHandler::GetStreamAttribute);
    AskForList(handler, &CDashDataHandler::GetStreamAttributeEx);
    AskForList(handler, &CDashDataHandler::GetStreamAttributeAll);

    _PrftInfos* referenceTimes = nullptr;
    handler.GetPrftInfo(&referenceTimes);
    std::free(referenceTimes);

    char* subtitleUrl = nullptr;
    handler.GetExSubtitlePath(&subtitleUrl);
    std::free(subtitleUrl);
}

}  // namespace

void TakeEvent(int code, int param, long long /*value*/, void* data, void* /*userData*/)
{
    // A code without a case leaves its data untouched.
    switch (code) {
    case DASH_EVENT_EVENTSTREAM_INFO:
    case DASH_EVENT_INBAND_EVENTSTREAM_REMOVED: {
        const EventStreamPtr stream(static_cast<EventStream*>(data));
        FUZZ_CHECK(stream->schemeIdUri && stream->value);
        break;
    }
    case DASH_EVENT_EVENT_INFO:
    case DASH_EVENT_CSS_CII: {
        const EventPtr event(static_cast<Event*>(data));
        FUZZ_CHECK(event->startTimeMs <= event->endTimeMs);
        // An empty message has a null pointer. Otherwise the byte after the data must be zero, so
        // 3 bytes of data need a buffer of at least 4.
        FUZZ_CHECK(event->messageDataSize == 0 ? !event->messageData : !event->messageData[event->messageDataSize]);
        break;
    }
    case DASH_EVENT_TEMI_PERIODS:
        // The id is a separate allocation, reachable only through the record, so it goes first.
        std::free(static_cast<TemiPeriodInfo*>(data)->id);
        std::free(data);
        break;
    case DASH_EVENT_PRESELECTION_INFO:
        // For this event param is the number of array entries.
        TakePreselections(static_cast<_PreselectionInfos*>(data), param);
        break;
    case DASH_EVENT_VARIANT_INFO:
    case DASH_EVENT_MRS_URL:
        std::free(data);
        break;
    }
}

void AskEverything(CDashDataHandler& handler)
{
    AskForRecords(handler);

    DashStartDateInfo startDate;
    double playoutRate = 0;
    uint32_t longestSegmentMs = 0;
    std::vector<EventStreamType> eventStreams;
    handler.GetStartDate(&startDate);
    handler.getMaxPlayoutRate(&playoutRate);
    handler.getMaxSegmentDuration(&longestSegmentMs);
    handler.getAllEventInfo(eventStreams, eventStreams);
    handler.getTimeLineStartTime();
    handler.getContentProtections();
    handler.GetMaxVideoResolution();
    handler.ifDashSpecificEventContained();
    handler.checkAndGetFrontInfo("url");
    handler.IsCmafDownloadEnabled();

    for (StreamType type : kVideoAudioText) {
        std::vector<Dashcommon::bs_streaminfo_t> ladder;
        handler.getStreamInfos(ladder, type);
        handler.isSegmentWithdrawn(type);
        handler.isWaitingForRefresh(type);
        handler.isContinueWithLastPeriod(type);
        handler.IsTrunDownloadEnabled(type);
        // The cast keeps the comparison signed: with no streams, -1 passes and 0 fails.
        FUZZ_CHECK(handler.GetCurrentStreamIndex(type) < static_cast<int>(handler.GetStreamCount(type)));
    }
}

}  // namespace fuzzing
