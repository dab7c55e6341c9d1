// The host's side of the output. It runs on the host's thread and waits for no lock but the type's and its buffer's.
#include <algorithm>
#include <climits>
#include <utility>

#include "media/CDashOutputManager.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashLog.h"

namespace dashengine {
namespace {

using Dashcommon::LockGuard;
using Dashcommon::MaskSecrets;

constexpr int kNotAStreamType = 1;

StreamType PulledType(const int* streamType)
{
    const auto type = static_cast<StreamType>(*streamType);
    return Dashcommon::IsAudioVideoOrText(type) ? type : StreamType::Text;
}

}  // namespace

int CDashOutputManager::GetData(unsigned int maxLen, void* buf, unsigned int* outLen, const int* streamType)
{
    *outLen = 0;
    if (const int end = CheckEndOfData(streamType); end != kProcessOk && end != kNotAStreamType) return end;
    CheckSleepState();

    // The next record may have got its first bytes since the last pull ended this one.
    if (CheckSegmentBoundary(streamType)) DASH_LOG("new segment");
    if (PulledType(streamType) == StreamType::Video) AnnounceBandwidthChange();
    *outLen = HandOut(maxLen, buf, streamType);
    if (*outLen != 0) m_source->OnRoomMade(PulledType(streamType));
    return kProcessOk;
}

// In this order: once the source has finished, the buffer can only empty.
int CDashOutputManager::CheckEndOfData(const int* streamType)
{
    const auto type = static_cast<StreamType>(*streamType);
    const Output* output = m_outputs.Find(type);
    if (!output) {
        DASH_LOG("streamType %d invalid!", *streamType);
        return kNotAStreamType;
    }
    const int end = m_source->StreamEnd(type);
    if (end == kProcessOk || !output->buffer.Empty()) return kProcessOk;
    if (end != kProcessEndOfStream) return end;
    DASH_LOG("CDashOutputManager EOS, streamType %d", *streamType);
    return kProcessEndOfStream;
}

void CDashOutputManager::CheckSleepState()
{
    if (IsBelowRefillMark(m_outputs[StreamType::Video].buffer)) m_source->RequestWake();
}

// Outside the lock, because the callback may call the queries, which take locks that come before it.
void CDashOutputManager::AnnounceBandwidthChange()
{
    const std::optional<BandwidthChange> change = TakeBandwidthChange();
    if (!change) return;
    DASH_LOG("Bandwidth change happened,Here should send the NewBitrateEvent,the oldBW[%d],newBW[%d]", change->from,
             change->to);
    m_playerSupport->OnEvent(EVENT_NEW_BITRATE, static_cast<int32_t>(change->from), static_cast<int32_t>(change->to),
                             nullptr);
}

std::optional<CDashOutputManager::BandwidthChange> CDashOutputManager::TakeBandwidthChange()
{
    Output& video = m_outputs[StreamType::Video];
    const LockGuard guard(video.lock);
    const OutSegment_t* record = video.history.Oldest();
    if (!record || m_lastVideoBandwidth == 0 || m_lastVideoBandwidth == record->bandwidth) return std::nullopt;
    return BandwidthChange{std::exchange(m_lastVideoBandwidth, record->bandwidth), record->bandwidth};
}

unsigned CDashOutputManager::HandOut(unsigned maxLen, void* buf, const int* streamType)
{
    const StreamType type = PulledType(streamType);
    Output& output = m_outputs[type];
    const LockGuard guard(output.lock);
    OutSegment_t* record = output.history.Oldest();
    if (!record) return 0;

    DASH_LOG("GetData will output url[%s] m_get%sPosition[%d]", MaskSecrets(record->url).c_str(), NameOf(type),
             output.history.GetPosition());
    const auto wanted = static_cast<int>(std::min<uint64_t>({maxLen, record->UnreadSize(), INT_MAX}));
    const unsigned taken = TransferOutputData(buf, wanted, streamType);
    record->out_size += taken;
    output.handedOut += taken;
    DASH_LOG("GetData outputed url[%s]  [%" PRIu64 "]/[%" PRIu64 "]", MaskSecrets(record->url).c_str(),
             record->out_size, record->in_size);

    if (CheckSegmentBoundary(streamType)) DASH_LOG("new segment");
    return taken;
}

unsigned CDashOutputManager::TransferOutputData(void* buf, int n, const int* streamType)
{
    if (!m_outputEnabled || n <= 0) return 0;
    Output& output = m_outputs[PulledType(streamType)];
    const LockGuard guard(output.lock);
    if (output.buffer.PopFront(n, buf)) return n;
    DASH_LOG("ERROR!! bad output data history");
    return 0;
}

bool CDashOutputManager::CheckSegmentBoundary(const int* streamType)
{
    Output& output = m_outputs[PulledType(streamType)];
    const LockGuard guard(output.lock);
    return output.history.ReleaseFinished();
}

}  // namespace dashengine
