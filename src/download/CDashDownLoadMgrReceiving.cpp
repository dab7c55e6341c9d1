// Where the bytes of each download go.
#include <algorithm>

#include "download/CDashDownLoadMgr.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// The answers of OnTransfer. After a refusal the transport offers the same bytes again.
constexpr int kTaken = 0;
constexpr int kRefusedAudioFull = 3;
constexpr int kRefusedVideoFull = 6;
constexpr int kRefusedNoSegment = 7;

// How far a server can make a document or the subtitle ring grow.
constexpr unsigned kMaxGrownBytes = 32 << 20;

unsigned DoubledCapacity(const IOutputBuffer& buffer, unsigned size)
{
    return std::min(2 * std::max(buffer.MaxSize(), size), kMaxGrownBytes);
}

// `announced` is at most kMaxGrownBytes, and 0 when the server gave no length.
void ReserveAhead(StringBuffer& document, unsigned announced, unsigned size)
{
    if (announced > document.FreeSize() && document.Empty()) {
        document.Reserve(announced);
    } else if (announced == 0 && size > document.FreeSize()) {
        document.Reserve(DoubledCapacity(document, size));
    } else {
        return;
    }
    DASH_LOG("New MaxSize [%u] free size [%u]", document.MaxSize(), document.FreeSize());
}

}  // namespace

void CDashDownLoadMgr::OnPrepare(UnitObject* unit)
{
    if (StringBuffer* document = m_pProcessDownloadData->Document(DownloadIdOf(*unit))) document->Clear();
}

int CDashDownLoadMgr::OnTransfer(UnitObject* unit, int /*code*/, const unsigned char* data, unsigned size)
{
    const DownloadId id = DownloadIdOf(*unit);
    if (m_pProcessDownloadData->Item(id).unit != unit) {
        m_pCurl->Cancel(unit);
        return kTaken;
    }
    if (id == ID_FRAGMENT_VIDEO || id == ID_FRAGMENT_AUDIO) return receiveMedia(StreamTypeOf(id), data, size);
    if (id == ID_FRAGMENT_TEXT) return receiveSubtitle(unit, data, size);
    receiveDocument(unit, id, data, size);
    return kTaken;
}

int CDashDownLoadMgr::receiveMedia(StreamType type, const unsigned char* data, unsigned size)
{
    CDashProcessDownloadData::Input& input = m_pProcessDownloadData->InputOf(type);
    if (input.ring.PushBack(data, size)) return kTaken;

    input.pauseRequest = true;
    if (type == StreamType::Audio) {
        DASH_LOG("the audiobuffer size is not enough");
        return kRefusedAudioFull;
    }
    DASH_LOG("the videobuffer size is not enough %u %u", input.ring.FreeSize(), size);
    return kRefusedVideoFull;
}

int CDashDownLoadMgr::receiveSubtitle(UnitObject* unit, const unsigned char* data, unsigned size)
{
    if (!m_pProcessDownloadData->Item(ID_FRAGMENT_TEXT).segment) {
        DASH_LOG("the subtitle segment is not exit");
        return kRefusedNoSegment;
    }
    ByteRing& ring = m_pProcessDownloadData->InputOf(StreamType::Text).ring;
    if (size > ring.FreeSize() && ring.MaxSize() < kMaxGrownBytes) {
        ring.SetMaxSize(DoubledCapacity(ring, size));
        DASH_LOG("New subtitle segment MaxSize [%u] free size [%u]", ring.MaxSize(), ring.FreeSize());
    }
    if (!ring.PushBack(data, size)) m_pCurl->Fail(unit, kErrPartialTransfer);
    return kTaken;
}

void CDashDownLoadMgr::receiveDocument(UnitObject* unit, DownloadId id, const unsigned char* data, unsigned size)
{
    StringBuffer* document = m_pProcessDownloadData->Document(id);
    if (!document) return;

    const uint64_t announced = unit->total;
    if (id == ID_MPD || id == ID_MPD_RELOAD) {
        DASH_LOG("MPD unit->total [%" PRIu64 "]MaxSize [%u] free size [%u] size[%u]", announced, document->MaxSize(),
                 document->FreeSize(), size);
    } else if (id == ID_DVB_FONT) {
        DASH_LOG("unit->total [%" PRIu64 "] input size[%u] free size [%u] exist data size[%u]", announced, size,
                 document->FreeSize(), document->Size());
    }
    const bool fits = announced <= kMaxGrownBytes && size <= kMaxGrownBytes - document->Size();
    if (fits) ReserveAhead(*document, static_cast<unsigned>(announced), size);
    if (!fits || !document->PushBack(data, size)) m_pCurl->Fail(unit, kErrPartialTransfer);
}

// What follows the index in the same transfer is media that will be asked for segment by segment.
void CDashDownLoadMgr::OnSubSegmentIndexLoaded(StreamType type)
{
    DASH_LOG("StreamType [%d]", static_cast<int>(type));
    Track* track = m_tracks.Find(type);
    if (!track) {
        DASH_LOG("wrong type");
        return;
    }
    track->progress.indexLoaded = true;
    if (UnitObject* unit = m_pProcessDownloadData->Item(FragmentIdOf(type)).unit) {
        m_pCurl->Cancel(unit);
    } else {
        dropSegment(type);
    }
    m_pProcessDownloadData->InputOf(type).ring.Clear();
}

}  // namespace dashengine
