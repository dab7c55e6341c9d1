/*
 * Carries media bytes from the input rings through MP4 processing into the output buffers, and
 * slows the transfers when either side fills up. A refused delivery leaves a pause request, which
 * checkPauseStatus turns into a paused transfer. ProcessInput hands a ring to the data handler,
 * and the result decides whether the engine sleeps, wakes or asks for a larger output. The rings
 * start at 1024 bytes, so DynamicMemoryIfNeed has to size them for the presentation.
 */
#include "download/CDashProcessDownloadData.h"

#include <algorithm>
#include <iterator>

#include "download/CDashDataProcessMgr.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// A transfer is paused with less free room than this in its ring, and resumed with more.
constexpr unsigned kFlowControlBytes = 32768;

constexpr uint32_t kShortestSizedSegmentMs = 1000;
constexpr uint32_t kLongestSizedSegmentMs = 10000;
constexpr unsigned kMinBufferBytes = 1 << 20;
constexpr unsigned kMinSubtitleOutputBytes = 32768;
constexpr unsigned kMaxOutputBytes = 16 << 20;

struct BufferNames {
    const char* input;
    const char* output;
    const char* outputStep;
};
constexpr PerType<BufferNames> kBufferNames{{{
    {"segmentVideoBuffer", "videoOutputBuffer", "outputBuffer"},
    {"segmentAudioBuffer", "audioOutputBuffer", "outputBuffer"},
    {"segmentSubtitleBuffer", "subtitleOutputBuffer", "subtitleoutputBuffer"},
}}};

// Strictly less, while HasRoomToResume asks for strictly more: with exactly 32768 bytes free, a
// running transfer goes on and a paused one stays paused.
bool IsNearlyFull(const IArrayBuffer& ring)
{
    return ring.FreeSize() < kFlowControlBytes;
}

}  // namespace

// For 4 seconds at 8,000,000 bits per second this gives 4,194,304 bytes: 4 MiB of output and a 1
// MiB ring. For 10 seconds at 20,000,000 it gives 26,214,400, which is cut to 16 MiB with a 4 MiB
// ring. Subtitles may have a smaller output, but not a smaller ring.
BufferSizes PlanBufferSizes(StreamType type, uint32_t maxBandwidth, uint32_t segmentSeconds)
{
    // Bits to bytes, with a million counted as 1024 * 1024.
    const uint64_t bytes = uint64_t{segmentSeconds} * maxBandwidth * (1024 * 1024 / 8) / 1'000'000;
    const unsigned least = type == StreamType::Text ? kMinSubtitleOutputBytes : kMinBufferBytes;
    const auto output = static_cast<unsigned>(std::clamp<uint64_t>(bytes, least, kMaxOutputBytes));
    return {std::max(output / 4, kMinBufferBytes), output};
}

CDashProcessDownloadData::CDashProcessDownloadData(ICurl* curl, CDashDataHandler* dataHandler,
                                                   CDashDataProcessMgr* dataProcessMgr,
                                                   CDashOutputManager* outputManager)
    : m_pCurl(curl), m_pDataHandler(dataHandler), m_pDataProcessMgr(dataProcessMgr), m_pOutputManager(outputManager)
{
}

StringBuffer* CDashProcessDownloadData::Document(DownloadId id)
{
    switch (id) {
    case ID_MPD:
    case ID_MPD_RELOAD:
        return &m_mpdBuffer;
    case ID_TIMING_XSDATE:
    case ID_TIMING_XSDATE_RELOAD:
        return &m_timingBuffer;
    case ID_XLINK:
        return &m_xlinkBuffer;
    case ID_DVB_FONT:
        return &m_fontBuffer;
    default:
        return nullptr;
    }
}

void CDashProcessDownloadData::Clear()
{
    // Held to the end of the method, so that no delivery writes into a ring while it is being
    // emptied.
    const CurlItemLock noDeliveries(*m_pCurl);
    for (download_item_t& item : m_downloadItems) item.clear();
    for (Input& input : m_inputs) {
        input.ring.Clear();
        input.pauseRequest = false;
        input.complete = false;
        input.stoppedByOutput = false;
    }
    // The manifest, timing and xlink documents keep their bytes, and m_isComplete stays as it is
    // until ClearComplete.
    m_fontBuffer.Clear();
}

StreamType CDashProcessDownloadData::TypeOfRing(const IArrayBuffer* ring) const
{
    for (StreamType type : kAudioVideoText)
        if (ring == &m_inputs[type].ring) return type;
    return StreamType::Unsupported;
}

void CDashProcessDownloadData::PauseTransfer(StreamType type)
{
    download_item_t& item = Item(FragmentIdOf(type));
    if (IsTransferRunning(type)) item.paused = m_pCurl->Pause(item.unit);
}

bool CDashProcessDownloadData::HasRoomToResume(StreamType type) const
{
    return m_inputs[type].ring.FreeSize() > kFlowControlBytes;
}

// True means that nothing holds the transfer back, which includes a transfer that does not exist.
// Without room the answer is false even if the transfer is running.
bool CDashProcessDownloadData::ResumeTransfer(StreamType type)
{
    download_item_t& item = Item(FragmentIdOf(type));
    if (!item.unit) return true;
    if (!HasRoomToResume(type)) return false;
    if (item.paused) item.paused = !m_pCurl->Resume(item.unit);
    return !item.paused;
}

bool CDashProcessDownloadData::IsTransferRunning(StreamType type)
{
    const download_item_t& item = Item(FragmentIdOf(type));
    return item.unit && !item.paused;
}

bool CDashProcessDownloadData::Pause(const IArrayBuffer* ring)
{
    if (!ring) {
        PauseTransfer(StreamType::Audio);
        PauseTransfer(StreamType::Video);
        return true;
    }
    // The subtitle ring grows instead.
    const StreamType type = TypeOfRing(ring);
    if (type != StreamType::Video && type != StreamType::Audio) return true;

    PauseTransfer(type);
    // The ring's own transfer has just been dealt with, so the other one decides: with video
    // paused and audio still running, the answer is false.
    return !IsTransferRunning(type == StreamType::Video ? StreamType::Audio : StreamType::Video);
}

bool CDashProcessDownloadData::Resume(const IArrayBuffer* ring)
{
    if (!ring) {
        // Audio is resumed in any case, but its result counts only if no video is in flight. With
        // neither in flight the answer is false.
        const bool audioRuns = IsInFlight(ID_FRAGMENT_AUDIO) && ResumeTransfer(StreamType::Audio);
        return IsInFlight(ID_FRAGMENT_VIDEO) ? ResumeTransfer(StreamType::Video) : audioRuns;
    }
    const StreamType type = TypeOfRing(ring);
    return (type != StreamType::Video && type != StreamType::Audio) || ResumeTransfer(type);
}

bool CDashProcessDownloadData::CouldResume(bool asleep) const
{
    constexpr StreamType kMedia[] = {StreamType::Video, StreamType::Audio};
    return std::any_of(std::begin(kMedia), std::end(kMedia), [this, asleep](StreamType type) {
        const download_item_t& item = m_downloadItems.at(FragmentIdOf(type));
        return item.unit && (asleep || item.paused) && HasRoomToResume(type);
    });
}

void CDashProcessDownloadData::checkPauseStatus()
{
    for (StreamType type : kAudioVideoText) {
        Input& input = m_inputs[type];
        // The exchange reads and clears the request in one step, so one raised just afterwards
        // stays for the next pass. The room is measured again because processing may have emptied
        // the ring since the refusal.
        if (input.pauseRequest.exchange(false) && IsNearlyFull(input.ring)) Pause(&input.ring);
    }
}

int CDashProcessDownloadData::ProcessInput(Segment_t* segment)
{
    if (m_maxSegDurationUnknown) {
        uint32_t durationMs = 0;
        m_pDataHandler->getMaxSegmentDuration(&durationMs);
        DASH_LOG("max duration [%u]s", durationMs);
        // Stays set while the duration is 0, so the next call asks again. Up to 1000 ms no resize
        // is needed, because the first sizing took an unknown duration for one second.
        m_maxSegDurationUnknown = durationMs == 0;
        if (durationMs > kShortestSizedSegmentMs) DynamicMemoryIfNeed();
    }
    return ProcessMP4(segment);
}

int CDashProcessDownloadData::ProcessMP4(Segment_t* segment)
{
    const StreamType type = segment->streamType;
    ByteRing& ring = m_inputs[type].ring;
    const int result = m_pDataHandler->DataHandleProcess(segment, &ring, m_pOutputManager->GetOutputBuffer(type));
    m_inputs[type].stoppedByOutput = result == kProcessOutputFull;

    // Without audio, video sleeps on a full output and only the host's pull wakes it.
    if (type == StreamType::Video && !m_pDataHandler->checkIfContainAudio()) {
        // This path neither asks for a larger output nor wakes a transfer, and it passes
        // kProcessNeedInput on unchanged, where the common path below turns it into kProcessOk.
        if (result != kProcessOutputFull) return result;
        if (!m_pDataProcessMgr->IsSleep()) m_pDataProcessMgr->Sleep(&ring);
        return kProcessOk;
    }
    if (result == kProcessOutputFull) {
        OnOutputFull(type);
    } else if (result == kProcessNeedInput || ring.Empty()) {
        // An empty ring is not fed again, so this is the last chance for a paused transfer: the processor may have
        // stopped at a fragment's sample table just as the ring ran dry, and a pull wakes the transfers only while the
        // video output is low, which a host that reads one type at a time may leave full.
        m_pDataProcessMgr->Wake(&ring);
    }
    return result == kProcessOutputFull || result == kProcessNeedInput ? kProcessOk : result;
}

void CDashProcessDownloadData::OnOutputFull(StreamType type)
{
    const ByteRing& ring = m_inputs[type].ring;
    // A full output alone does not put the engine to sleep: while the ring has room, its transfer
    // can go on filling it. The resize is requested either way.
    if (IsNearlyFull(ring)) m_pDataProcessMgr->Sleep(&ring);
    m_pOutputManager->ResizeOutputbuffer(type);
}

bool CDashProcessDownloadData::isSegmentBufferEmpty(StreamType type) const
{
    // An unknown type counts as not empty, so IsDrained does not report it as drained either.
    const Input* input = m_inputs.Find(type);
    if (!input) DASH_LOG("wrong type");
    return input && input->ring.Empty();
}

bool CDashProcessDownloadData::IsDrained(StreamType type) const
{
    return isSegmentBufferEmpty(type) && !m_pDataHandler->HasPendingOutput(type);
}

void CDashProcessDownloadData::setCompleteFlag(StreamType type)
{
    // paceAudioAndVideo reads this flag: a stream marked complete no longer makes the other one
    // wait for it.
    if (Input* input = m_inputs.Find(type)) {
        input->complete = true;
    } else {
        DASH_LOG("wrong type");
    }
}

void CDashProcessDownloadData::SetComplete()
{
    DASH_LOG("Set Download complete");
    m_isComplete = true;
}

int CDashProcessDownloadData::CheckProcessCompleteMP4()
{
    if (m_pDataProcessMgr->IsStop()) {
        DASH_LOG("Waiting close or just inited");
        return kProcessOk;
    }
    // A single unfinished type keeps the engine running, and the next call checks them all again.
    for (StreamType type : kAudioVideoText)
        if (!m_pDataProcessMgr->IsStreamFinished(type)) return kProcessOk;

    DASH_LOG("%s", m_pDataHandler->HasSingleStream() ? "  Only Case: STREAM  isEndOfStream" : "all stream is end");
    m_isComplete = true;
    m_pDataProcessMgr->StateStop();
    return kProcessOk;
}

void CDashProcessDownloadData::DynamicMemoryIfNeed()
{
    DASH_LOG("new outputBuffer pre");
    uint32_t durationMs = 0;
    m_pDataHandler->getMaxSegmentDuration(&durationMs);
    DASH_LOG("max duration [%u]s videoBandwidthMax[%u]", durationMs,
             m_pDataHandler->getMaxBandwidth(StreamType::Video));
    if (durationMs == 0) m_maxSegDurationUnknown = true;

    // Whole seconds, rounded down: 2500 ms gives 2, an unknown duration of 0 gives 1, and 15000 ms
    // gives 10.
    const uint32_t seconds = std::clamp(durationMs, kShortestSizedSegmentMs, kLongestSizedSegmentMs) / kMsPerSecond;
    DASH_LOG("max duration [%u]s", seconds);
    for (StreamType type : kVideoAudioText) {
        const uint32_t bandwidth = m_pDataHandler->getMaxBandwidth(type);
        // A type without a known bandwidth still gets the minimum sizes if the presentation
        // contains it; otherwise its buffers are left alone.
        if (bandwidth != 0 || m_pDataHandler->Contains(type))
            ResizeBuffers(type, PlanBufferSizes(type, bandwidth, seconds));
    }
    DASH_LOG("new outputBuffer end");
}

// Every live refresh comes through here, and must not take back the room that a large box or the overflow rule has won.
void CDashProcessDownloadData::ResizeBuffers(StreamType type, const BufferSizes& sizes)
{
    const BufferNames& names = kBufferNames[type];
    ByteRing& ring = m_inputs[type].ring;
    // The planned input is at least 1 MiB, so the check at the end fails only if the ring could
    // not be grown.
    if (sizes.input > ring.MaxSize()) {
        ring.SetMaxSize(sizes.input);
        DASH_LOG("New %s maxsize %u KB", names.input, ring.MaxSize() / 1024);
    }
    IOutputBuffer& output = *m_pOutputManager->GetOutputBuffer(type);
    if (sizes.output > output.MaxSize()) {
        DASH_LOG("new %s in", names.outputStep);
        output.SetMaxSize(sizes.output);
        DASH_LOG("New %s maxsize %u KB", names.output, output.MaxSize() / 1024);
    }
    // With a ring too small for one delivery, the stream would never move.
    if (ring.MaxSize() < kMinBufferBytes) m_pDataProcessMgr->StateError(kErrFail);
}

void CDashProcessDownloadData::OnRedirect(const UnitObject* unit, const std::string& url)
{
    // Only the first manifest's transfer counts; a redirect of a reload or a segment leaves the
    // base URL alone.
    if (unit == Item(ID_MPD).unit) m_pDataHandler->updateMpdBaseUrl(url);
}

void CDashProcessDownloadData::AddToPassMarks(PassMark& shape, PassMark& levels) const
{
    // Flags and transfer pointers go into one mark and fill levels into the other, so bytes moving
    // through a ring do not by themselves change the shape.
    for (const Input& input : m_inputs) {
        shape.Add(input.pauseRequest.load(), input.complete);
        levels.Add(input.ring.Size());
    }
    for (const download_item_t& item : m_downloadItems) shape.Add(item.unit.load(), item.paused);
    shape.Add(m_isComplete);
}

}  // namespace dashengine
