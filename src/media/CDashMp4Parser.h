// Walks the top-level boxes of one stream as their bytes arrive. An 'mdat' streams from the input to the output; every
// other box is collected whole, read, offered to the listener and output if the listener lets it through.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "media/Box.h"
#include "media/CCencInitDataManager.h"
#include "media/IDashBasicHelperEvent.h"
#include "media/IMP4ParserEvent.h"
#include "media/Mp4Records.h"
#include "media/Pssh.h"
#include "media/Segment.h"
#include "mpd/model/MpdSegmentInfo.h"
#include "util/DashLinearBuffer.h"

namespace dashengine {

class CDashMp4Parser {
public:
    // Where a stream type stands in the lists of tracks, fragments and segment indexes.
    struct TrackIndexes {
        int track = kNoIndex;
        int fragment = kNoIndex;
        int segmentEntry = kNoIndex;
    };

    // The event sink, the tag and the two listeners are borrowed; the sink and the listeners may be null.
    explicit CDashMp4Parser(Dashcommon::CPlayerSupport* playerSupport);
    void SetLog(const char* tag) { m_logTag = tag; }
    void SetParserEventListener(IMP4ParserEvent* listener) { m_listener = listener; }
    void SetHelperEvent(IDashBasicHelperEvent* helper) { m_helperEvent = helper; }
    void SetDataType(uint32_t handlerType) { m_dataType = handlerType; }

    // The next input byte is the first of a segment.
    void StartSegment()
    {
        m_inputPos = 0;
        m_hasMoofInSegment = false;
    }
    bool HasMoofInSegment() const { return m_hasMoofInSegment; }

    // Where in its segment the next input byte lies.
    uint64_t GetPos() const { return m_inputPos; }

    // The segment's start on the MPD timeline, and how far the media's own timeline is ahead of that one.
    void SetMediaSegmentStartTime(int64_t startUs, int64_t mediaTimeOffsetUs = 0);

    // Reset forgets the movie as well as the box being walked.
    void Reset();
    void Restart();

    // Walks until input or room runs out, a box fails, a 'moof' has been read or the listener has taken a box; the
    // last two answer kProcessBoxHandled. Adds the bytes it writes to outLen.
    int TransferBlock(const void* adaptationSet, const std::string& indexRange, Dashcommon::ByteRing& in,
                      Dashcommon::IOutputBuffer& out, size_t& outLen, segment_type_t kind);

    // The way in without rings: collects the pieces of a 'moov' or 'moof', and reads it once it is whole.
    int _ProcessBoxData(const _SMp4Box& box, ByteSpan data);

    bool IsInsideBox() const;
    bool HasPendingOutput() const;

    // Samples have been listed that no 'mdat' has yet been seen to hold. Until one does, the boxes that list them, and
    // any that follow, wait in the parser; HoldOutput adds bytes to them, the 'moof' first, and refuses those that
    // would take what waits beyond kMaxHeldBeforeMdat besides the 'moof'.
    bool AwaitsMediaData() const { return !m_sampleExtents.empty(); }
    int HoldOutput(ByteSpan bytes);

    // For the listener's OnBoxEnd.
    const Bytes& HeldBox() const { return m_boxData; }
    Bytes& MutableHeldBox() { return m_boxData; }
    const moov_info_t& MoovInfo() const { return m_moovInfo; }
    const moof_info_t& MoofInfo() const { return m_moofInfo; }

    const std::vector<_STrackInfo>& Tracks() const { return m_tracks; }
    std::vector<_SFragment>& Fragments() { return m_fragments; }
    std::vector<_SegmentEntry>& SegmentEntries() { return m_segmentEntries; }
    const TrackIndexes& IndexesOf(StreamType type) const { return m_indexes[type]; }

    // The last 'moof' lists samples with bytes, which an 'mdat' must bring.
    bool LastMoofListsBytes() const;

    // Appends the references of a 'sidx' to `out` and to its track's segment entry. 0 or -1.
    int ReadSidx(const std::string& indexRange, ByteSpan box, bool isIndexSegment, std::vector<SubSegment>& out);
    void ClearSegmentEntries();

    void SetAppDrmType(const std::string& drmType) { m_appSetdrmType = drmType; }
    void SetAppDrmPriority(EDrmTypePriority priority) { m_appSetDrmTypePriority = priority; }
    bool IsCencMode() const { return m_appSetDrmTypePriority == EDrmTypePriority::Cenc; }
    void _UpdatePsshInfoByMpd(const ContentProtection_t& protection);
    CencInitDataManager& InitDataManager() { return m_cencInitDataManager; }

private:
    // A 'trun' of defaults claims any number of samples at no cost to the server, whereas a real sample takes a byte at
    // least. So listing a sample spends an allowance that each byte passed on earns back, up to this: over half an hour
    // at 60 frames a second. Samples beyond the allowance still pass through.
    static constexpr uint64_t kMaxSampleAllowance = 1 << 17;

    // CDashMp4Parser.cpp: the top-level walk.
    int _FillBoxData(Dashcommon::ByteRing& in, size_t size);
    int _ParseBoxHeader(Dashcommon::ByteRing& in, segment_type_t kind);
    int _ReadHeaderFields(ByteSpan header, segment_type_t kind);
    int _RefuseHeader() const;
    int _CollectBox(Dashcommon::ByteRing& in, segment_type_t kind);
    int _ProcessCompleteBox(const void* adaptationSet, const std::string& indexRange);
    int _ReadCompleteBox(const void* adaptationSet);
    bool _SamplesLieIn(uint64_t payloadStart, uint64_t payloadSize) const;
    int _OutputBoxData(Dashcommon::IOutputBuffer& out, size_t& outLen);
    int _TransferBoxData(Dashcommon::ByteRing& in, Dashcommon::IOutputBuffer& out, size_t& outLen);
    void _FinishBox(const std::string& indexRange);

    // CDashMp4ParserMovie.cpp: the walk inside a held box, and the 'moov'. A reader's BoxReader ends with its box and
    // counts positions from the start of the held one.
    int _WalkHeldBox(EMp4Type family);
    int _ReadBox(_SMp4Box& box, BoxReader& cursor) const;
    int _SkipBox(const BoxReader& r) const;
    int _ProcessBox(const _SMp4Box& box, BoxReader& cursor, EMp4Type family);
    int _Underflow(const char* reader, const BoxReader& r) const;
    int _Overrun(const char* reader, const BoxReader& r) const;
    int _ProcessMoovBox();
    bool _EnterMoovContainer(uint32_t type);
    int _ReadMoovChild(uint32_t type, BoxReader& r);
    int _ReadMvhd(BoxReader& r);
    int _ReadTkhd(BoxReader& r);
    int _ReadMdhd(BoxReader& r);
    int _ReadHdlr(BoxReader& r);
    int _ReadStsd(BoxReader& r);
    int _ReadTrex(BoxReader& r);
    _STrackInfo* _TrackBeingRead();
    void _AlignSubtitleTrex();

    // CDashMp4ParserFragment.cpp: the 'moof'.
    int _ProcessMoofBox();
    bool _EnterMoofContainer(uint32_t type);
    int _ReadMoofChild(uint32_t type, BoxReader& r);
    int _ReadMfhd(BoxReader& r);
    int _ReadTfhd(BoxReader& r);
    uint32_t _ReadTfhdTrackId(BoxReader& r);
    int _SetFragInfo(uint32_t trackId);
    int _ReadTfdt(BoxReader& r);
    int _ReadTrun(BoxReader& r);
    void _AddSamples(_SFragment& fragment, uint32_t flags, uint32_t count, BoxReader& r);
    int _ReadSaio(BoxReader& r);
    int _ReadSaiz(BoxReader& r);

    // CDashMp4ParserEncryption.cpp: the protection of the samples.
    TrafProtection& _CurrentTraf();
    int _ReadSenc(BoxReader& r);
    int _ReadSbgp(BoxReader& r);
    int _ReadSgpd(BoxReader& r, std::vector<SampleProtection>& groups);
    int _CheckSencs() const;
    int _CheckSenc(const TrafProtection& traf) const;  // one whose 'senc' has been read

    // CDashMp4ParserMessages.cpp: boxes whose contents go elsewhere than to the output.
    int _ProcessEmsgBox(const void* adaptationSet);
    int _ProcessPrftBox();
    int _ProcessFtypStypBox();
    int _FindOrAddSegmentEntry(uint32_t referenceId);
    void _LinkSegmentEntry(uint32_t trackId);

    // CDashMp4ParserPssh.cpp: collecting, choosing and inserting 'pssh' boxes.
    Bytes _BuildMpdPssh(const ContentProtection_t& protection) const;
    void _ReadPssh(ByteSpan box, size_t position, EMp4Type family);
    bool _ParseBoxPssh(ByteSpan box, EMp4Type family);
    void _ProcessPsshInfo();
    size_t _CheckPsshBoxPriority();
    void _InsertCencPsshBox();
    void _InsertGeneralPsshBox();
    void _InsertPsshBox(const _SPsshInfo& candidate);
    void _UpdateOffsetValue(size_t shift);
    void _UpdatePsshBox(const _SPsshInfo& candidate, size_t source);
    bool _SendFirstPssh(const _SPsshInfo& candidate);
    void _UpdatePsshDataToDRMManager(const _SPsshInfo& candidate, const Bytes* last);
    void _RaiseDrmData(EventType event, ByteSpan payload);

    const char* m_logTag = "";
    uint32_t m_dataType = 0;  // the stream's handler type
    IMP4ParserEvent* m_listener = nullptr;
    Dashcommon::CPlayerSupport* m_playerSupport;
    IDashBasicHelperEvent* m_helperEvent = nullptr;

    _SMp4Box m_box;
    Bytes m_boxData;         // as much of m_box as has arrived; of an 'mdat' only the header
    RecordBudget m_records;  // of the held box being walked
    uint64_t m_pos = 0;      // where in the segment m_box begins
    uint64_t m_inputPos = 0;
    bool m_hasMoofInSegment = false;
    int64_t m_mediaSegmentStartTime = 0;  // us
    int64_t m_mediaTimeOffsetUs = 0;
    Dashcommon::emsg_info_t m_emsgInfo;

    moov_info_t m_moovInfo;
    uint32_t m_movieTimescale = 0;
    uint64_t m_movieDuration = 0;
    std::vector<_STrackInfo> m_tracks;
    std::vector<_SFragment> m_fragments;
    std::vector<_SegmentEntry> m_segmentEntries;
    PerType<TrackIndexes> m_indexes;
    uint32_t m_orgSubtitleTrackId = kNoTrackId;

    // Where in the segment the runs of samples listed since the last 'mdat' lie, and the output that waits for it.
    struct SampleExtent {
        uint64_t start;
        uint64_t size;
    };
    std::vector<SampleExtent> m_sampleExtents;
    Bytes m_heldOutput;
    size_t m_heldMoofSize = 0;  // the first bytes of m_heldOutput

    moof_info_t m_moofInfo;
    uint64_t m_moofCount = 0;  // 'moof' boxes walked, so that each fragment knows whether the last one named it
    uint32_t m_fragmentSequence = 0;
    int m_curTrackIndex = kNoIndex;
    int m_curFragmentIndex = kNoIndex;
    StreamType m_curStreamType = StreamType::Unsupported;
    uint64_t m_baseDataOffset = 0;  // where the last samples ended, and so where the next begin unless they say
    uint64_t m_sampleAllowance = kMaxSampleAllowance;
    unsigned m_trafCount = 0;
    std::vector<TrafProtection> m_trafProtections;  // of the 'moof' being walked
    bool m_moofHasStreamTrack = false;
    bool m_trafFollowsData = false;  // this 'traf' counts its offsets from the previous one's samples

    // The offsets that count across the end of the 'moof', and so change when it grows.
    std::vector<size_t> m_pMdatOffset;
    std::vector<SaioOffsets> m_saioOffsetPos;
    bool m_firstTrunLacksOffset = false;
    unsigned m_trunCount = 0;

    _SPsshInfo m_psshinfoMpd;
    _SPsshInfo m_psshinfoMoov;
    _SPsshInfo m_psshinfoMoof;
    // What the DRM client was last given from the manifest, the 'moov' and the 'moof', per system.
    static constexpr size_t kPsshSources = 3;
    std::map<std::pair<size_t, EDrmTypePriority>, Bytes> m_psshDelivered;
    std::map<EDrmTypePriority, Bytes> m_psshLatest;  // by any source
    EDrmTypePriority m_lastPsshPriority = EDrmTypePriority::None;
    EDrmTypePriority m_appSetDrmTypePriority = EDrmTypePriority::None;
    std::string m_appSetdrmType;
    Bytes m_drmInitData;
    bool m_psshSent = false;
    CencInitDataManager m_cencInitDataManager;
};

}  // namespace dashengine
