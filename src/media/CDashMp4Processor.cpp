// A processing pass, and what becomes of each box: 'ftyp' and 'moov' wait for the first 'moof', which in turn waits for
// them and the 'uuid' boxes to be written; 'styp' and 'sidx' are consumed; everything else passes through.
#include "media/CDashMp4Processor.h"

#include <algorithm>

#include "media/MediaLog.h"

namespace dashengine {
namespace {

// Each MP4Process call is one pass: _PreparePass compares the request with the last one,
// _WriteAndWalk alternates between writing held boxes and letting the parser walk on, _CountOutput
// reports the bytes written, and _ProcessMp4Task runs what the walk has queued. The parser calls
// back through OnBoxStart and OnBoxEnd, whose handlers move boxes into m_inputControl and add to
// m_taskList. A queued task stops the walk, so the caller gets its result before any later box is
// read. m_bStreamInvalid stays set across passes until ResetStream and makes each of them end in
// kProcessInvalidBox.
bool IsIndexRequest(const Segment_t& segment)
{
    return segment.segmentType == segment_type_t::Index || segment.segmentType == segment_type_t::IndexWithoutRange;
}

size_t SizeOf(const Dashcommon::ByteRing* in)
{
    return in ? in->Size() : 0;
}

}  // namespace

// Leaves bTimesyncOk and moofInfo alone. After a seek the fragments may go on without new
// initialisation data, so ResetStream must not make the next 'moof' look like the first; _HoldFtyp
// clears the flag itself.
void CDashMp4Processor::_SInputControl::reset()
{
    ftypData.clear();
    moovData.clear();
    moovInfo.reset();
    moofData.clear();
    awaitsMdat = false;
    segmentOffset = 0;
}

CDashMp4Processor::CDashMp4Processor(IMp4ProcessorHost* host, Dashcommon::CPlayerSupport* playerSupport)
    : m_host(host), m_parser(playerSupport)
{
    m_parser.SetParserEventListener(this);
}

// Keeps m_bOutMoovPending and m_outMoovEnd, from which the next pass decides whether
// initialisation data has to be written again.
void CDashMp4Processor::ResetStream()
{
    m_inputControl.reset();
    m_parser.Reset();
    _ForgetSampleEntries();
    m_outMoovData.clear();
    m_taskList.clear();
    m_subSegments.clear();
    // Without a last segment the next request counts as new even if it equals the one before the
    // seek, and _PreparePass checks the output position again.
    m_lastSegment.reset();
    m_bStreamInvalid = false;

    // These belong to the 'moof' that has just been dropped.
    m_bNeedGetDisconBox = m_bNeedRefreshDisconBox = false;
    m_disconBox.clear();
    m_uuidAuxInfoBox.clear();
}

// The held 'moof' is the last of the held bytes to be written, so it stands for them all.
bool CDashMp4Processor::HasPendingOutput() const
{
    return !m_inputControl.moofData.empty() || m_parser.HasPendingOutput();
}

bool CDashMp4Processor::AwaitsBytes() const
{
    // The position must be above 0, so a media segment of which nothing has been taken yet does
    // not count as lacking its 'moof'.
    const bool lacksMoof = m_lastSegment && m_lastSegment->kind == segment_type_t::Media && m_parser.GetPos() > 0 &&
                           !m_parser.HasMoofInSegment();
    return IsInsideBox() || m_inputControl.awaitsMdat || m_parser.AwaitsMediaData() || lacksMoof;
}

int CDashMp4Processor::MP4Process(Segment_t* segment, Dashcommon::ByteRing* in, Dashcommon::IOutputBuffer* out)
{
    if (!segment) {
        PROCESSOR_LOG("Debug error,the segment is null");
        return kProcessNoSegment;
    }
    m_parser.SetHelperEvent(m_host->GetDashHelper());
    // A box that asks for more memory than its budget, or than there is, ends the stream as a damaged one does. Nothing
    // of that box has been written, and nothing after it will be.
    try {
        return _ProcessMp4(*segment, in, *out);
    } catch (const std::bad_alloc& error) {
        PROCESSOR_LOG("no memory for the stream: %s", error.what());
        m_parser.Restart();
        // Later passes skip the walk because of this flag and return the same result.
        m_bStreamInvalid = true;
        return kProcessInvalidBox;
    }
}

int CDashMp4Processor::_ProcessMp4(Segment_t& segment, Dashcommon::ByteRing* in, Dashcommon::IOutputBuffer& out)
{
    _PreparePass(segment);

    int result = kProcessOk;
    size_t written = 0;
    // Room for an output record is asked for before anything is written, since _CountOutput opens
    // the record only once the bytes are in the buffer. A null ring skips the walk and the writing
    // of held boxes, but tasks still queued are run.
    if (!in)
        PROCESSOR_LOG("end of input");
    else if (m_bNewOutSegment && !m_host->CanCreateNewOutSegment(segment.streamType))
        result = kProcessOutputFull;
    else
        result = _WriteAndWalk(*in, out, written);

    // The order matters: bytes written before the bad box are still counted, and only then does
    // the invalid stream end the pass, with its tasks not run.
    m_bStreamInvalid |= result == kProcessInvalidBox;
    if (_CountOutput(written) != kProcessOk) return kProcessFail;
    if (m_bStreamInvalid) return kProcessInvalidBox;

    // A task result other than kProcessOk replaces that of the walk. If the ring runs dry just
    // after a 'moof', the caller hears of the sample table first and of the missing input on the
    // next call.
    if (!m_taskList.empty())
        if (const int taskResult = _ProcessMp4Task(); taskResult != kProcessOk) result = taskResult;
    PROCESSOR_LOG(" _ProcessMp4 Exit, ret %d inbuffer size: %zu", result, SizeOf(in));
    return result;
}

void CDashMp4Processor::_PreparePass(Segment_t& segment)
{
    m_pCurSegment = &segment;

    // A seek may have dropped the initialisation data from the output before the host got to it.
    if (!m_lastSegment && !m_bOutMoovPending)
        m_bOutMoovPending = m_host->GetOutputPosition(segment.streamType) < m_outMoovEnd;

    _TrackSegment(segment);
    // The 'mdat' handler only sets the flag, and the tables go here, one pass later, because
    // callers may use them until the next MP4Process.
    if (m_bSidxClean) _ForgetSegmentEntries();
    if (m_bDataTypePending) _SetDataType(segment);
    m_bDataTypePending = false;
    if (segment.isAudio && segment.segmentType == segment_type_t::Initialization)
        m_uuidAuxInfo.audioBandwidth = segment.bandwidth;
    _HandleSegmentProtectionContent(segment);
}

void CDashMp4Processor::_TrackSegment(const Segment_t& segment)
{
    // The same range, kind and start time under another URL is the same place in the stream. It
    // continues the walk if the request is a retry or a box is still unfinished; otherwise it
    // begins a new segment, as any change of place does.
    const bool isNewUrl = !m_lastSegment || m_lastSegment->url != segment.segmenturl;
    const bool isSamePlace = m_lastSegment && m_lastSegment->range == segment.segmentRange &&
                             m_lastSegment->kind == segment.segmentType &&
                             m_lastSegment->startUs == segment.mediaTimeStartUs;
    if (isSamePlace && !isNewUrl) return;

    // The rest of a segment may come from another BaseURL.
    const bool isContinued = isSamePlace && (segment.isRetry || IsInsideBox());
    if (!isContinued) _BeginSegment(segment, isNewUrl);
    m_lastSegment = {segment.segmenturl, segment.segmentRange, segment.segmentType, segment.mediaTimeStartUs};
}

void CDashMp4Processor::_BeginSegment(const Segment_t& segment, bool isNewUrl)
{
    // The unfinished box would swallow the start of this segment; samples still awaited will not come.
    m_bStreamInvalid |= IsInsideBox() || m_parser.AwaitsMediaData();

    m_parser.StartSegment();
    m_parser.SetMediaSegmentStartTime(segment.mediaTimeStartUs, segment.mediaTimeOffsetUs);
    // Periods may share one file, whose URL then stays the same across the change.
    if (isNewUrl || segment.isPeriodChange) {
        m_bPeriodChanged = segment.isPeriodChange;
        PROCESSOR_LOG("A new segment isAudio %d isVideo %d isSubtitle %d period changed %d", segment.isAudio,
                      segment.isVideo, segment.isText, m_bPeriodChanged);
    }
    // Stays set until _CountOutput has opened a record, so a segment whose first passes write
    // nothing still gets one later.
    m_bNewOutSegment = true;
    PROCESSOR_LOG("A new Out segment URL %s [%s]", Dashcommon::MaskSecrets(segment.segmenturl).c_str(),
                  segment.segmentRange.c_str());
}

// Until the walk can go no further, or has left tasks to be run.
int CDashMp4Processor::_WriteAndWalk(Dashcommon::ByteRing& in, Dashcommon::IOutputBuffer& out, size_t& written)
{
    // The order of the three writes is the order in the output: initialisation data, 'uuid' boxes,
    // then the held 'moof'. If one does not fit, the walk must not go on, or later boxes would
    // overtake it.
    while (m_taskList.empty() && !m_bStreamInvalid) {
        int result = _WriteMoovBoxIfNeeded(out, written);
        if (result == kProcessOk) result = _WriteUuidBoxIfNeeded(out, written);
        if (result == kProcessOk) result = _WriteMoofBoxIfNeeded(out, written);
        if (result != kProcessOk) return result;

        result = m_parser.TransferBlock(m_host->GetCurrentAdaptationSet(m_streamType), m_pCurSegment->indexRange, in,
                                        out, written, m_pCurSegment->segmentType);
        PROCESSOR_LOG("TransferBlock return %d ccbufIn size: %zu type [%d]", result, SizeOf(&in),
                      static_cast<int>(m_streamType));
        // Only a box that has been dealt with leads to another round; any other result, such as a
        // lack of input or room, ends the pass.
        if (result != kProcessBoxHandled) return result;
    }
    return kProcessOk;
}

// A record is opened only for a segment that yields bytes: the pull never gets past an empty one.
int CDashMp4Processor::_CountOutput(size_t written)
{
    if (written == 0) return kProcessOk;
    // The record has to exist before OnNewOutputData reports bytes for it. If it cannot be opened,
    // m_bNewOutSegment stays set.
    if (m_bNewOutSegment && m_host->CreateNewOutSegment(m_pCurSegment) < 0) return kProcessFail;
    m_bNewOutSegment = false;
    m_host->OnNewOutputData(m_pCurSegment, written);
    return kProcessOk;
}

// Empties `bytes` once they are written, which takes strictly more room than they need.
int CDashMp4Processor::_WritePendingOutput(Dashcommon::IOutputBuffer& out, Bytes& bytes, size_t& written)
{
    if (bytes.empty()) return kProcessOk;
    // On failure `bytes` is left as it was, so a later pass can try again.
    if (const int result = PushWhole(out, bytes, 1); result != kProcessOk) return result;
    PROCESSOR_LOG("MP4 writing pending output: %zu", bytes.size());
    written += bytes.size();
    bytes.clear();
    return kProcessOk;
}

int CDashMp4Processor::_WriteMoovBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written)
{
    if (m_outMoovData.empty() || !m_bOutMoovPending) return kProcessOk;
    // Each part is emptied as it is written. If the 'ftyp' fits and the 'moov' does not, the next
    // pass skips the empty 'ftyp' and resumes with the 'moov'.
    for (Bytes* bytes : {&m_inputControl.ftypData, &m_outMoovData})
        if (const int result = _WritePendingOutput(out, *bytes, written); result != kProcessOk) return result;

    m_bOutMoovPending = false;
    // The host learns of this pass's bytes only in _CountOutput, so they are added here. From
    // position 0, an 'ftyp' of 32 bytes and a 'moov' of 800 give 832.
    m_outMoovEnd = m_host->GetOutputPosition(m_pCurSegment->streamType) + written;
    return kProcessOk;
}

// One whose samples have yet to be seen inside an 'mdat' goes to wait in the parser, in front of that 'mdat'.
int CDashMp4Processor::_WriteMoofBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written)
{
    Bytes& moof = m_inputControl.moofData;
    if (moof.empty() || !m_parser.AwaitsMediaData()) return _WritePendingOutput(out, moof, written);
    const int result = m_parser.HoldOutput(moof);
    if (result == kProcessOk) moof.clear();
    return result;
}

void CDashMp4Processor::OnBoxStart(CDashMp4Parser* /*parser*/, uint32_t type)
{
    // The fragment indexes point into the parser's lists for the previous 'moof', so they are
    // dropped before a new box is read.
    if (type == FourCC("moof") || type == FourCC("moov")) _ForgetSampleEntries();
    // Also drops whatever _HoldWithMoov gathered before this 'moov': a 'free' box between 'ftyp'
    // and 'moov' is not written.
    if (type == FourCC("moov")) m_inputControl.moovData.clear();
}

// Answers whether the parser may pass the box on. The size is added after the handler has run, so
// a 'sidx' sees only the boxes before it, and a 'styp' of 24 bytes, which sets the offset to 0,
// leaves it at 24.
bool CDashMp4Processor::OnBoxEnd(const std::string& indexRange, CDashMp4Parser* /*parser*/, uint32_t type)
{
    PROCESSOR_LOG("Entry OnBoxEnd boxType %c %c %c %c", FOURCC_CHARS(type));
    const bool letThrough = _HandleBox(indexRange, type);
    m_inputControl.segmentOffset += m_parser.HeldBox().size();
    PROCESSOR_LOG("Exit OnBoxEnd boxType  segmentOffset %" PRIu64, m_inputControl.segmentOffset);
    return letThrough;
}

bool CDashMp4Processor::_HandleBox(const std::string& indexRange, uint32_t type)
{
    switch (type) {
    case FourCC("ftyp"):
        _HoldFtyp();
        return false;
    case FourCC("moov"):
        _HoldMoov();
        return false;
    case FourCC("sidx"):
        _HandleSidx(indexRange);
        return false;
    case FourCC("styp"):
        m_inputControl.segmentOffset = 0;
        return false;
    case FourCC("moof"):
        return _HandleMoof();
    case FourCC("mdat"):
        PROCESSOR_LOG("sidx box cleaned");
        m_bSidxClean = true;
        m_inputControl.awaitsMdat = false;
        return true;
    default:
        // Until the first 'moof' such a box must stay behind the 'moov', which is itself still
        // held; passed on now, it would come out ahead of it.
        if (!m_inputControl.bTimesyncOk) _HoldWithMoov();
        return m_inputControl.bTimesyncOk;
    }
}

void CDashMp4Processor::_HoldFtyp()
{
    m_inputControl.reset();
    m_inputControl.bTimesyncOk = false;
    m_inputControl.ftypData = m_parser.HeldBox();
    _ForgetSegmentEntries();
}

void CDashMp4Processor::_HoldMoov()
{
    m_inputControl.moovData = m_parser.HeldBox();
    m_inputControl.moovInfo = m_parser.MoovInfo();
    _QueueSubSegInfo();
}

void CDashMp4Processor::_HoldWithMoov()
{
    Bytes& held = m_inputControl.moovData;
    const Bytes& box = m_parser.HeldBox();
    // The limit is on the sum, since many small boxes without a 'moof' would otherwise grow the
    // buffer without end.
    if (held.size() + box.size() > kMaxHeldSize)
        m_bStreamInvalid = true;
    else
        held.insert(held.end(), box.begin(), box.end());
}

bool CDashMp4Processor::_HandleMoof()
{
    m_inputControl.moofInfo.reset();
    // True once per set of initialisation data, because bTimesyncOk is set below and only an
    // 'ftyp' clears it. With nothing held, as after a seek, the 'moof' passes straight through.
    const bool followsInitialization = !m_inputControl.bTimesyncOk && !m_inputControl.moovData.empty();
    if (followsInitialization) {
        // Tasks run in this order. The sample descriptions come before MT_OUT_MOOV, which copies
        // the held data, so that the copy has any change made to them.
        m_taskList.push_back(MT_SET_FRAGSTARTTIME);
        m_taskList.push_back(MT_MODIY_SAMPLE_DESC);
        m_bNeedGetDisconBox = true;
        // Initialisation data goes out once. A later set, as after a switch of quality, is held
        // but not written, and only the discontinuity box is asked for.
        if (m_bOutMoovPending) {
            m_taskList.push_back(MT_OUT_MOOV);
            m_bNeedRefreshDisconBox = true;
            PROCESSOR_LOG("push task: MT_OUT_MOOV, Set m_bNeedGetDisconBox = true && m_bNeedRefreshDisconBox = true");
        } else {
            PROCESSOR_LOG("Set m_bNeedGetDisconBox = true");
        }
        // Copied now because MT_OUT_MOOV restarts the parser, and the box has to outlive that
        // until the next pass writes it.
        m_inputControl.moofData = m_parser.HeldBox();
        m_inputControl.moofInfo = m_parser.MoofInfo();
    }
    // Changes the parser's own bytes, so it has to happen before this method returns true and lets
    // them through.
    if (!followsInitialization) _RenumberDescriptions(m_parser.MutableHeldBox(), m_parser.MoofInfo());
    m_taskList.push_back(MT_GET_SAMPLE_INFO);
    PROCESSOR_LOG("push task: MT_GET_SAMPLE_INFO");
    m_inputControl.bTimesyncOk = true;
    m_inputControl.awaitsMdat = m_parser.LastMoofListsBytes();
    return !followsInitialization;
}

void CDashMp4Processor::_HandleSidx(const std::string& indexRange)
{
    if (m_pCurSegment->segmentType == segment_type_t::Initialization) return;
    // The result is kept for _BuildSubSegments. For a media segment a bad index is only reported
    // there, and the stream goes on.
    m_sidxResult = _LoadSidx(indexRange, m_pCurSegment->segmentType == segment_type_t::Index);

    // A media segment plays without its index; an indexed file would be asked for its index for ever.
    m_bStreamInvalid |= m_sidxResult != kProcessOk && IsIndexRequest(*m_pCurSegment);
    m_taskList.push_back(MT_BUILD_SUBSEGMENT);
    _QueueSubSegInfo();
}

int CDashMp4Processor::_LoadSidx(const std::string& indexRange, bool isIndexSegment)
{
    m_subSegments.clear();
    // The boxes before the index become an entry of their own, placed first: an 'ftyp' of 32 bytes
    // and a 'moov' of 700 give an initialisation part of 732. An Index request gets no such entry,
    // but IndexWithoutRange does.
    if (!isIndexSegment && m_inputControl.segmentOffset != 0) {
        SubSegment& initPart = m_subSegments.emplace_back();
        initPart.m_size = static_cast<int64_t>(m_inputControl.segmentOffset);
        initPart.m_isInitPart = true;
    }
    return m_parser.ReadSidx(indexRange, m_parser.HeldBox(), isIndexSegment, m_subSegments);
}

void CDashMp4Processor::_QueueSubSegInfo()
{
    // With no table located for either type nothing is queued, so kProcessSegmentIndexReady is not
    // returned without one.
    if (m_parser.IndexesOf(StreamType::Video).segmentEntry != kNoIndex ||
        m_parser.IndexesOf(StreamType::Audio).segmentEntry != kNoIndex)
        m_taskList.push_back(MT_GET_SUBSEG_INFO);
}

void CDashMp4Processor::_ForgetSegmentEntries()
{
    m_parser.ClearSegmentEntries();
    for (TrackState& track : m_tracks) track.segmentEntry = kNoIndex;
    m_bSidxClean = false;
}

void CDashMp4Processor::_ForgetSampleEntries()
{
    for (TrackState& track : m_tracks) track.fragment = kNoIndex;
}

// The last task that has a result decides.
int CDashMp4Processor::_ProcessMp4Task()
{
    int result = kProcessOk;
    for (EMp4Task task : m_taskList) {
        switch (task) {
        case MT_BUILD_SUBSEGMENT:
            result = _BuildSubSegments();
            break;
        case MT_MODIY_SAMPLE_DESC:
            _ModifySampleDesc();
            break;
        case MT_OUT_MOOV:
            PROCESSOR_LOG(" MT_OUT_MOOV  : copy v.moovData ---> m_outMoovData");
            // A copy, because writing empties m_outMoovData, while moovData stays until the next
            // 'ftyp', 'moov' or reset.
            m_outMoovData = m_inputControl.moovData;
            m_parser.Restart();
            break;
        case MT_GET_SAMPLE_INFO:
            // Publishes the indexes that OnBoxStart cleared; a type without a table in this
            // fragment takes over whatever the parser reports for it.
            for (StreamType type : {StreamType::Video, StreamType::Audio})
                m_tracks[type].fragment = m_parser.IndexesOf(type).fragment;
            result = kProcessSampleTableReady;
            break;
        case MT_GET_SUBSEG_INFO:
            for (StreamType type : {StreamType::Video, StreamType::Audio})
                m_tracks[type].segmentEntry = m_parser.IndexesOf(type).segmentEntry;
            result = kProcessSegmentIndexReady;
            break;
        case MT_SET_FRAGSTARTTIME:
            _SetPrivFragTime();
            break;
        }
    }
    // _WriteAndWalk does nothing while tasks remain, so the list must be empty for the next pass
    // to move on.
    m_taskList.clear();
    PROCESSOR_LOG("Exit ret[%d], Mp4 task size is %zu", result, m_taskList.size());
    return result;
}

int CDashMp4Processor::_BuildSubSegments()
{
    if (m_sidxResult != kProcessOk) return m_sidxResult;
    // Only an index request hands its list to the host; that of a media segment is dropped. The
    // host has to be called before the list is cleared.
    if (IsIndexRequest(*m_pCurSegment)) m_host->AddSubsegmentData(m_pCurSegment, m_subSegments);
    m_subSegments.clear();
    return kProcessOk;
}

}  // namespace dashengine
