// Turns the downloaded bytes of one stream type into the stream that the device's demuxer reads: the initialisation
// data once, then the fragments, with 'uuid' boxes that announce whatever changes later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/CDashMp4Parser.h"
#include "media/IMp4ProcessorHost.h"
#include "media/SampleEntry.h"
#include "media/Segment.h"
#include "media/UuidBoxes.h"
#include "util/DashCodes.h"

namespace dashengine {

// Takes no lock: all calls come under the data process manager's.
class CDashMp4Processor : private IMP4ParserEvent {
public:
    // Both are borrowed. The event sink may be null.
    CDashMp4Processor(IMp4ProcessorHost* host, Dashcommon::CPlayerSupport* playerSupport);
    CDashMp4Processor(const CDashMp4Processor&) = delete;
    CDashMp4Processor& operator=(const CDashMp4Processor&) = delete;

    // Moves what it can from the input ring to the output buffer, up to the end of the next 'moof', and answers a
    // processing result:
    //     2   a 'moof' was read, and GetSampleEntryInfo has its table. Of the first 'moof' that follows initialisation
    //         data nothing is written yet, so that SetFragTime can come first. Call again for what follows.
    //   0, 7  an index request's 'sidx' went to AddSubsegmentData; the bytes after it are still in the ring.
    //   -10   more input is needed. The ring is empty: the start of an unfinished box waits in the processor, so the
    //         ring's size sets no limit on a box's.
    //   -11   the output buffer or its ring of records is full. A buffer too small for a box is grown here.
    //   -1    a box could not be read and is passed on or dropped as it is. The stream goes on with the next call.
    //   -110  the stream cannot go on (an impossible box, one above 16 MiB, a 'moov' or 'moof' that declares more than
    //         it holds, a media segment whose samples no 'moof' lists, samples outside the 'mdat' after their 'moof',
    //         a 'moof' without the stream's track, a 'moov' without a track of its kind, an index request's bad
    //         'sidx', a new segment while the last stands inside a box or awaits its 'mdat'). Nothing of the offending
    //         box or fragment is written; a refused header stays in the ring. It is repeated until ResetStream.
    //   -13   no segment.
    // `segment` is the request that the ring's bytes belong to. Keep it unchanged, and keep calling with it even with
    // an empty ring, until HasPendingOutput() is false. Another URL with isRetry set continues the same segment.
    int MP4Process(Segment_t* segment, Dashcommon::ByteRing* in, Dashcommon::IOutputBuffer* out);

    // Bytes are held that MP4Process can write without further input. Initialisation data that still waits for its
    // first 'moof' does not count, nor a fragment that waits for its 'mdat'.
    bool HasPendingOutput() const;

    // A box has begun and some of its bytes have not been taken from the ring.
    bool IsInsideBox() const { return m_parser.IsInsideBox(); }

    // That, or a 'moof' lacks its 'mdat', or a media segment has yielded no 'moof'. With the download complete and the
    // ring empty, the segment was cut short or is none.
    bool AwaitsBytes() const;

    // How many bytes of the last segment given to MP4Process have been taken from the ring. It counts from the same
    // byte as SampleEntry::offsets: the first of the segment's range.
    uint64_t GetSegmentPosition() const { return m_parser.GetPos(); }

    // Forgets everything held, for a seek. The initialisation data is not written again, unless the output is then
    // cleared before the host has pulled all of it.
    void ResetStream();
    void ResetProcesser() { ResetStream(); }

    // Drops the box being walked.
    void ReStartAVParser() { m_parser.Restart(); }

    // A 'moof' has been read since the last initialisation data.
    bool IsTimesyncOk() const { return m_inputControl.bTimesyncOk; }

    // The application's DRM type, such as "DRM_TYPE_PLAYREADY"; empty for none.
    void SetDRMInfo(const std::string& drmType) { m_appSetdrmType = drmType; }
    void setSubtitleIndex(int index) { m_subtitleIndex = index; }

    // The start of the first fragment after the last initialisation data and of its segment, in ns; all ones and 0
    // while unknown.
    void GetPrivFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs) const;

    // The start times common to all streams, for the auxiliary box. Only the first call after resetDisconBox counts.
    void SetFragTime(uint64_t fragTimeNs, uint64_t segmentTimeNs);

    // Forgets the start times; with forgetBoxes the next discontinuity box is written even if nothing changed.
    void resetDisconBox(bool forgetBoxes);

    // The tables of the current fragment and index, for video and audio; valid until the next MP4Process or
    // ResetStream. Without a table, or with an empty one, the answer is false (0) and *out is left alone.
    bool GetSampleEntryInfo(Dashcommon::StreamType type, SampleEntry** out);
    int GetSegmentEntryInfo(Dashcommon::StreamType type, _SegmentEntry** out);
    bool HasSidxBoxInfo() const;

    void GetBaseMediaDecodeTimeUS(Dashcommon::StreamType type, uint64_t* out) const;

    // Decode times pass through unchanged, so these times have no effect on processing.
    void SetBaseTime(uint64_t /*timeUs*/) {}
    void SetStreamTime(uint64_t /*videoTimeUs*/, uint64_t /*audioTimeUs*/) {}
    void SetStreamTime(uint64_t timeUs);
    uint64_t GetStreamTime(Dashcommon::StreamType /*type*/) const { return 0; }

    // *result = a * b / c, rounded to the nearest. -1 for a negative a or b, a c that is not positive, or no result.
    int _Rescale(int64_t a, int64_t b, int64_t c, int64_t* result) const;

private:
    static constexpr int64_t kUnsetTime = -1;

    // What follows from a box, done once the walk has stopped.
    enum EMp4Task {
        MT_BUILD_SUBSEGMENT,
        MT_MODIY_SAMPLE_DESC,
        MT_OUT_MOOV,
        MT_GET_SAMPLE_INFO,
        MT_GET_SUBSEG_INFO,
        MT_SET_FRAGSTARTTIME,
    };

    enum class EArType { Par, Sar };

    // The boxes taken from the parser.
    struct _SInputControl {
        Bytes ftypData;
        Bytes moovData;  // the 'moov' and every later box up to the first 'moof'
        moov_info_t moovInfo;
        Bytes moofData;  // that first 'moof', until what goes before it has been written
        moof_info_t moofInfo;
        bool bTimesyncOk = false;
        bool awaitsMdat = false;     // the last 'moof' lists sample bytes, and no 'mdat' has followed it
        uint64_t segmentOffset = 0;  // the size of the boxes since the last 'ftyp' or 'styp'

        void reset();
    };

    // The pipeline reuses one Segment_t for all requests, so they are told apart by value.
    struct SegmentIdentity {
        std::string url;
        std::string range;
        segment_type_t kind;
        int64_t startUs;
    };

    // What the parser has reported of one type's track. A video stream may carry an audio track as well.
    struct TrackState {
        int sampleDescIndex = 1;        // counted from 1
        uint32_t firstDescription = 1;  // the entry of the held initialisation data that now comes first
        uint32_t timescale = 0;
        int64_t baseMediaDecodeTime = kUnsetTime;
        int fragment = kNoIndex;  // the located tables, in the parser's lists
        int segmentEntry = kNoIndex;
    };

    // CDashMp4Processor.cpp: a pass, and what becomes of each box.
    int _ProcessMp4(Segment_t& segment, Dashcommon::ByteRing* in, Dashcommon::IOutputBuffer& out);
    void _PreparePass(Segment_t& segment);
    void _TrackSegment(const Segment_t& segment);
    void _BeginSegment(const Segment_t& segment, bool isNewUrl);
    int _WriteAndWalk(Dashcommon::ByteRing& in, Dashcommon::IOutputBuffer& out, size_t& written);
    int _CountOutput(size_t written);
    int _WritePendingOutput(Dashcommon::IOutputBuffer& out, Bytes& bytes, size_t& written);
    int _WriteMoovBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written);
    int _WriteMoofBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written);
    bool _HandleBox(const std::string& indexRange, uint32_t type);
    void _HoldFtyp();
    void _HoldMoov();
    void _HoldWithMoov();
    bool _HandleMoof();
    void _HandleSidx(const std::string& indexRange);
    int _LoadSidx(const std::string& indexRange, bool isIndexSegment);
    void _QueueSubSegInfo();
    void _ForgetSegmentEntries();
    void _ForgetSampleEntries();
    int _ProcessMp4Task();
    int _BuildSubSegments();

    void OnBoxStart(CDashMp4Parser* parser, uint32_t type) override;
    bool OnBoxEnd(const std::string& indexRange, CDashMp4Parser* parser, uint32_t type) override;
    void SetSampleDescIndex(int index, StreamType type) override;
    void SetBaseMediaDecodeTime(int64_t decodeTime, StreamType type) override;
    void SetTimescale(uint32_t timescale, StreamType type) override;
    void SetProducerReferenceTime(int64_t wallClockTimeMs, uint64_t presentationTime) override;
    bool IsMultiPeriod() override { return m_host->isMultiPeriod(); }
    void SetCmafBrand(bool isCmaf) override { m_host->SetCmafFlag(isCmaf); }
    bool IsSegmentSelfInit() override { return m_host->IsSegmentSelfInit(); }

    // CDashMp4ProcessorProtection.cpp
    void _SetDataType(const Segment_t& segment);
    void _HandleSegmentProtectionContent(const Segment_t& segment);
    ContentProtection_t _SelectContentProtection(const Segment_t& segment);
    ContentProtection_t _SelectHighestPriority(const std::vector<ContentProtection_t>& candidates) const;
    ContentProtection_t _SelectAppDrmType(const std::vector<ContentProtection_t>& candidates);
    bool _AdoptAppDrmSystem(const DrmSystem* system);
    void _ProcessContentProtectionsForCenc(const std::vector<ContentProtection_t>& protections);

    // CDashMp4ProcessorTracks.cpp
    const trak_position_info* _TrakOf(StreamType type) const;
    ByteSpan _SampleEntriesOf(StreamType type) const;
    void _ModifySampleDesc();
    void _ModifyTrackSampleDesc(StreamType type);
    void _RenumberTrexDefault(StreamType type);
    void _RenumberDescriptions(Bytes& moof, const moof_info_t& info) const;
    void _SetPrivFragTime();

    // CDashMp4ProcessorUuid.cpp
    int _WriteUuidBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written);
    void _BuildUuidBoxes();
    uint32_t _TrackIdOf(StreamType type) const;
    uint32_t _DefaultSampleDurationOf(StreamType type) const;
    void _GetVideoDecConfig();
    void _GetVideoDisconBox();
    void _GetAudioDisconBox();
    void _GetSubDisconBox();
    void _GetVideoParSarInfo();
    AspectRatio _GetSarOrParValue(EArType type) const;
    void _GetUuidAuxInfoBox();

    IMp4ProcessorHost* m_host;
    CDashMp4Parser m_parser;
    _SInputControl m_inputControl;
    StreamType m_streamType = StreamType::Unsupported;
    bool m_bDataTypePending = true;
    bool m_bStreamInvalid = false;
    std::string m_appSetdrmType;

    Segment_t* m_pCurSegment = nullptr;            // borrowed for the length of a pass
    std::optional<SegmentIdentity> m_lastSegment;  // none since ResetStream
    bool m_bNewOutSegment = true;
    bool m_bPeriodChanged = false;

    Bytes m_outMoovData;
    bool m_bOutMoovPending = true;
    uint64_t m_outMoovEnd = 0;  // the output position just after the initialisation data

    std::vector<EMp4Task> m_taskList;
    int m_sidxResult = kProcessOk;
    std::vector<SubSegment> m_subSegments;
    bool m_bSidxClean = false;
    PerType<TrackState> m_tracks;

    // In ns: this stream's own start, and the one agreed on by all streams.
    int64_t m_privFragStartTime = kUnsetTime;
    int64_t m_privSegmentStartTime = 0;
    int64_t m_fragStartTime = kUnsetTime;
    int64_t m_segmentStartTime = 0;

    bool m_bNeedGetDisconBox = false;
    bool m_bNeedRefreshDisconBox = false;
    Bytes m_disconBox;  // built and not yet written, like m_uuidAuxInfoBox
    Bytes m_lastDisconBox;
    Bytes m_uuidAuxInfoBox;
    _SUuidAuxInfo m_uuidAuxInfo;
    VideoProperties m_videoProp;  // parts that new initialisation data lacks keep their earlier values
    int m_subtitleIndex = 0;
};

}  // namespace dashengine
