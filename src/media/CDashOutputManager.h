// The last stage before the host: one output buffer per stream type, the records that say which of its bytes belong to
// which segment, and the pull that hands them out.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "media/IOutputSource.h"
#include "media/OutSegmentRing.h"
#include "media/Segment.h"
#include "util/DashLinearBuffer.h"
#include "util/DashMutex.h"
#include "util/DashTypes.h"

namespace Dashcommon {
class CPlayerSupport;
}

namespace dashengine {

class DashSettingMgr;

// After Init every operation may be called from any thread. Each type has a lock, inside which only its buffer's and
// the settings store's are taken; the pipeline and the host's callback are called with no lock held.
class CDashOutputManager {
public:
    CDashOutputManager();

    // Everything is borrowed and must not be null.
    void Init(Dashcommon::CPlayerSupport* playerSupport, IOutputSource* source, DashSettingMgr* settings);

    // While output is disabled the pull hands out nothing and loses nothing.
    void EnableOutput(bool enable) { m_outputEnabled = enable; }
    bool IsOutputEnabled() const { return m_outputEnabled; }

    // Decides on which type GetBufferDuration measures.
    void SetSupportTcType(bool video, bool audio, bool subtitle);

    // Null for a type other than video, audio and text. The buffer lives as long as the manager.
    Dashcommon::IOutputBuffer* GetOutputBuffer(Dashcommon::StreamType type);

    // False while the type's ring of records is full, which counts as a full output.
    bool CanCreateNewOutSegment(Dashcommon::StreamType type);
    // The host has made room enough to be worth a refill: the buffer is below four fifths full, the mark that also
    // ends a sleep, and a record is free. Waking the engine for less would buy a pass for each crumb that a host pulls.
    bool WantsRefill(Dashcommon::StreamType type);

    // Opens the record for the bytes that follow. 0, or -1 without a segment or a free record.
    int CreateNewOutSegment(const Segment_t* segment);

    // Counts bytes just written to the buffer into the newest record, which releases them to the pull.
    void OnNewOutputData(const Segment_t* segment, size_t bytes);

    // How many bytes of the type the host will have been given once it has pulled all that is buffered.
    uint64_t GetOutputPosition(Dashcommon::StreamType type);

    // Drops the bytes and records of one type, or of all three. Must not overlap a processing pass.
    void ClearOutputBuffer(Dashcommon::StreamType type, bool all);

    uint32_t GetBufferDuration();     // ms
    int64_t GetmultiQueueDuration();  // ms
    void SetMaxSegDuration(uint32_t /*ms*/) {}

    // Reports a full output; the buffer grows when that keeps happening and the settings allow it. A full ring of
    // records is no such report.
    void ResizeOutputbuffer(Dashcommon::StreamType type);
    void UpdateOverFlowCount(Dashcommon::StreamType type);
    // The full-output reports counted toward the next growth, or 0 once the buffer can grow no more: a step that adds
    // one has changed something.
    int64_t OverflowsTowardGrowth(Dashcommon::StreamType type);

    // The pull: copies up to maxLen bytes, all of one segment, and answers 0 (also with no bytes), or -9 once the last
    // byte of the type has been handed out, or the error that the stream ended with. A type other than video and
    // audio reads the subtitles.
    int GetData(unsigned int maxLen, void* buf, unsigned int* outLen, const int* streamType);

    // The steps of GetData.
    int CheckEndOfData(const int* streamType);
    void CheckSleepState();
    unsigned TransferOutputData(void* buf, int n, const int* streamType);  // answers the bytes copied
    bool CheckSegmentBoundary(const int* streamType);

private:
    static constexpr unsigned kInitialBufferSize = 1024;
    static bool IsBelowRefillMark(const Dashcommon::ByteRing& buffer)
    {
        return buffer.Size() < uint64_t{buffer.MaxSize()} * 4 / 5;
    }

    struct Output {
        Dashcommon::ByteRing buffer{kInitialBufferSize};  // written without `lock`, and counted under it afterwards
        std::atomic<bool> isPresent{false};

        Dashcommon::RecursiveMutex lock;  // guards the rest
        OutSegmentRing history;
        uint64_t handedOut = 0;  // over the manager's whole life
        int64_t overflowCount = 0;
        int resizeCount = 0;
    };

    struct BandwidthChange {
        uint32_t from;
        uint32_t to;
    };

    static const char* NameOf(StreamType type);
    static size_t Clear(Output& output);
    bool IsGrowthAllowed() const;
    void GrowIfDue(StreamType type);
    void AnnounceBandwidthChange();
    std::optional<BandwidthChange> TakeBandwidthChange();
    unsigned HandOut(unsigned maxLen, void* buf, const int* streamType);

    IOutputSource* m_source = nullptr;
    DashSettingMgr* m_settingMgr = nullptr;
    Dashcommon::CPlayerSupport* m_playerSupport = nullptr;
    std::atomic<bool> m_outputEnabled{true};
    PerType<Output> m_outputs;
    uint32_t m_lastVideoBandwidth = 0;  // of the record handed out last, 0 while unknown; under the video lock
};

}  // namespace dashengine
