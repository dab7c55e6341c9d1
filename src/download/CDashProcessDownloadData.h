// Where downloaded bytes wait until they are used: the documents, one input ring per stream type, and the table of
// transfers in flight. It throttles a transfer whose ring is full and hands the rings to MP4 processing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "media/Segment.h"
#include "net/ICurl.h"
#include "util/DashCodes.h"
#include "util/DashLinearBuffer.h"
#include "util/DashStringBuffer.h"
#include "util/PassMark.h"

namespace dashengine {

class CDashDataHandler;
class CDashDataProcessMgr;
class CDashOutputManager;

constexpr DownloadId FragmentIdOf(StreamType type)
{
    return static_cast<DownloadId>(type);
}

// For a fragment's id its stream type; for any other id a type that PerType::Find does not know.
constexpr StreamType StreamTypeOf(DownloadId id)
{
    const auto type = static_cast<StreamType>(id);
    return Dashcommon::IsAudioVideoOrText(type) ? type : StreamType::Unsupported;
}

// A transfer carries its download id as the transport's user data.
inline void* UserDataOf(DownloadId id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

inline DownloadId DownloadIdOf(const Dashcommon::UnitObject& unit)
{
    return static_cast<DownloadId>(reinterpret_cast<intptr_t>(unit.user.load()));
}

struct BufferSizes {
    unsigned input;
    unsigned output;
};

// An output buffer holds about one segment at the highest bandwidth, and an input ring a quarter of that.
BufferSizes PlanBufferSizes(StreamType type, uint32_t maxBandwidth, uint32_t segmentSeconds);

// Takes no lock of its own. What the transport's thread calls says so; all else needs the data process manager's lock.
class CDashProcessDownloadData {
public:
    // The transport's thread reads the atomic members.
    struct download_item_t {
        void set(Dashcommon::UnitObject* newUnit, Segment_t* newSegment)
        {
            segment = newSegment;
            unit = newUnit;
            paused = false;
        }
        void clear() { set(nullptr, nullptr); }

        std::atomic<Dashcommon::UnitObject*> unit{nullptr};
        std::atomic<Segment_t*> segment{nullptr};  // null for a download that is no segment
        bool paused = false;                       // spares an idle pass the transport's lock
    };

    struct Input {
        static constexpr unsigned kUnsizedBytes = 1024;

        Dashcommon::ByteRing ring{kUnsizedBytes};
        std::atomic<bool> pauseRequest{false};     // a delivery was refused for lack of room
        bool complete = false;                     // the stream has reached its end
        std::atomic<bool> stoppedByOutput{false};  // also read by the host's pull
    };

    // All are borrowed.
    CDashProcessDownloadData(Dashcommon::ICurl* curl, CDashDataHandler* dataHandler,
                             CDashDataProcessMgr* dataProcessMgr, CDashOutputManager* outputManager);

    download_item_t& Item(DownloadId id) { return m_downloadItems.at(id); }
    bool IsInFlight(DownloadId id) const { return m_downloadItems.at(id).unit != nullptr; }
    // Whether a wake would now let a media transfer go on, without trying it: one that is paused, or any while the
    // engine sleeps, and room in its ring.
    bool CouldResume(bool asleep) const;
    Input& InputOf(StreamType type) { return m_inputs[type]; }

    // Null for an id whose body is media or is dropped. The transport's thread fills a document while its transfer
    // runs, so until then only a holder of the transport's lock may touch it.
    Dashcommon::StringBuffer* Document(DownloadId id);

    // Forgets every transfer and drops the media bytes. The transport has been reset.
    void Clear();

    // Both take one input ring, or null for video and audio. Pause answers true once neither of the two transfers runs.
    bool Pause(const Dashcommon::IArrayBuffer* ring);
    bool Resume(const Dashcommon::IArrayBuffer* ring);
    void checkPauseStatus();

    // Answers a processing result, after acting on a full output and on the need for more input.
    int ProcessInput(Segment_t* segment);

    bool isSegmentBufferEmpty(StreamType type) const;
    // Processing has nothing to do for the type until more bytes arrive.
    bool IsDrained(StreamType type) const;

    void setCompleteFlag(StreamType type);
    bool IsComplete() const { return m_isComplete; }
    void SetComplete();
    void ClearComplete() { m_isComplete = false; }
    // Stops the engine once every stream's last byte has reached its output buffer.
    int CheckProcessCompleteMP4();

    // Sizes the input rings and the output buffers for the presentation.
    void DynamicMemoryIfNeed();

    // On the transport's thread.
    void OnRedirect(const Dashcommon::UnitObject* unit, const std::string& url);

    void AddToPassMarks(Dashcommon::PassMark& shape, Dashcommon::PassMark& levels) const;
    // The type's last processing stopped because its output buffer was full. Any thread.
    bool IsStoppedByOutput(StreamType type) const { return m_inputs[type].stoppedByOutput; }
    void PrintCurrentState() const {}

private:
    static constexpr unsigned kMpdBufferBytes = 307200;
    static constexpr unsigned kSmallDocumentBytes = 1024;

    StreamType TypeOfRing(const Dashcommon::IArrayBuffer* ring) const;
    void PauseTransfer(StreamType type);
    bool HasRoomToResume(StreamType type) const;
    bool ResumeTransfer(StreamType type);
    bool IsTransferRunning(StreamType type);
    int ProcessMP4(Segment_t* segment);
    void OnOutputFull(StreamType type);
    void ResizeBuffers(StreamType type, const BufferSizes& sizes);

    Dashcommon::ICurl* const m_pCurl;
    CDashDataHandler* const m_pDataHandler;
    CDashDataProcessMgr* const m_pDataProcessMgr;
    CDashOutputManager* const m_pOutputManager;

    Dashcommon::StringBuffer m_mpdBuffer{kMpdBufferBytes};
    Dashcommon::StringBuffer m_timingBuffer{kSmallDocumentBytes};
    Dashcommon::StringBuffer m_xlinkBuffer{kSmallDocumentBytes};
    Dashcommon::StringBuffer m_fontBuffer{kSmallDocumentBytes};
    PerType<Input> m_inputs;
    std::array<download_item_t, kDownloadIdCount> m_downloadItems;

    bool m_isComplete = false;
    bool m_maxSegDurationUnknown = false;  // the buffers were sized before any segment's duration was known
};

}  // namespace dashengine
