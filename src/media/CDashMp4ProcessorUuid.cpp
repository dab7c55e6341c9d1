// The 'uuid' boxes in front of the first 'moof' after each initialisation segment: a discontinuity box when the
// decoding parameters have changed, and always the auxiliary box.
#include "media/CDashMp4Processor.h"
#include "media/MediaLog.h"
#include "util/DashStrutil.h"

namespace dashengine {
namespace {

// Version with flags, track ID and default description index take 4 bytes each, so the duration
// starts at 12.
constexpr size_t kTrexDefaultDurationOffset = 12;  // from the end of the box's header

constexpr PerType<const char*> kDisconBoxNames{{"video", "audio", "sub"}};

}  // namespace

// Builds the boxes if that was asked for, writes the discontinuity box if it differs from the last
// one announced, then writes the auxiliary box. m_lastDisconBox changes only after a successful
// write, so a failed one leaves the change still to be announced.
int CDashMp4Processor::_WriteUuidBoxIfNeeded(Dashcommon::IOutputBuffer& out, size_t& written)
{
    if (m_bNeedGetDisconBox) _BuildUuidBoxes();

    // The 'moov' that has just been written says it all, so this box only serves for comparison.
    if (m_bNeedRefreshDisconBox) m_lastDisconBox = m_disconBox;
    // Both requests are cleared before anything is written, so a call after a failed write goes on
    // with the boxes already built. Building again would lose the period change, because
    // _GetUuidAuxInfoBox resets that flag as soon as its box exists.
    m_bNeedGetDisconBox = m_bNeedRefreshDisconBox = false;

    if (!m_disconBox.empty() && m_disconBox != m_lastDisconBox) {
        PROCESSOR_LOG("insert %s discon box", kDisconBoxNames[m_streamType]);
        // _WritePendingOutput may change the buffer it is given, and m_disconBox must stay whole
        // to become the next box of comparison.
        Bytes box = m_disconBox;
        if (const int result = _WritePendingOutput(out, box, written); result != kProcessOk) return result;
        m_lastDisconBox = m_disconBox;
    }
    // Emptied so that a later call without a new build has no discontinuity box to write.
    m_disconBox.clear();
    return _WritePendingOutput(out, m_uuidAuxInfoBox, written);
}

// Initialisation data without a track of the stream's type has nothing to announce, but the start times still do.
void CDashMp4Processor::_BuildUuidBoxes()
{
    if (!Dashcommon::IsAudioVideoOrText(m_streamType)) return;
    if (_TrakOf(m_streamType)) {
        if (m_streamType == StreamType::Video) {
            // Must come before _GetVideoDisconBox, which puts the m_videoProp collected here into
            // the box.
            _GetVideoDecConfig();
            _GetVideoDisconBox();
        } else if (m_streamType == StreamType::Audio) {
            _GetAudioDisconBox();
        } else {
            _GetSubDisconBox();
        }
        if (m_streamType != StreamType::Text) {
            m_uuidAuxInfo.constant = kUuidConstant;
            m_uuidAuxInfo.subtitleIndex = static_cast<uint32_t>(m_subtitleIndex);
        }
    }
    // Stands outside the track test because the aspect ratios come from the segment's own
    // attributes and need no 'moov'.
    if (m_streamType == StreamType::Video) _GetVideoParSarInfo();
    // Comes last, since it turns the m_uuidAuxInfo that the steps above have filled into bytes.
    _GetUuidAuxInfoBox();
}

// kNoTrackId marks a track that is not there; _GetVideoDisconBox tests for it before it replaces
// the audio track's ID.
uint32_t CDashMp4Processor::_TrackIdOf(StreamType type) const
{
    const _STrackInfo* track = ElementAt(m_parser.Tracks(), m_parser.IndexesOf(type).track);
    return track ? track->trackId : kNoTrackId;
}

// The 'trex' is found with the fragment index, not with the track index that _TrakOf uses. The
// result is 0 when there is none.
uint32_t CDashMp4Processor::_DefaultSampleDurationOf(StreamType type) const
{
    const trex_position_info* trex = ElementAt(m_inputControl.moovInfo.trexes, m_parser.IndexesOf(type).fragment);
    if (!trex) return 0;
    return BoxReader(BytesAfter(m_inputControl.moovData, trex->payloadPosition + kTrexDefaultDurationOffset)).U32();
}

// Collects what the held 'moov' says of the video into m_videoProp. The entry type is read from
// the start of the list, so it follows any reordering that _ModifyTrackSampleDesc has done before.
void CDashMp4Processor::_GetVideoDecConfig()
{
    const ByteSpan entries = _SampleEntriesOf(StreamType::Video);
    const ByteSpan config = FindVideoDecoderConfig(entries);
    m_videoProp.decoderConfigBox.assign(config.begin(), config.end());
    m_videoProp.sampleEntryType = BoxType(entries);
    m_videoProp.defaultSampleDuration = _DefaultSampleDurationOf(StreamType::Video);
    // There is no break, so of several tracks with the same handler type the last one supplies the
    // value.
    for (const _STrackInfo& track : m_parser.Tracks()) {
        if (track.handlerType == kVideoHandler) m_videoProp.timescale = track.timescale;
        if (track.handlerType == kSubtitleHandler) m_videoProp.subtitleTrackId = track.trackId;
    }

    if (m_pCurSegment->contentProtections.empty()) return;
    const ByteSpan tenc = FindVideoTencBox(entries);
    m_videoProp.tencBox.assign(tenc.begin(), tenc.end());
}

// Width and height are the host's maximum, not the size of this segment's pictures, while the
// bandwidth is the segment's own.
void CDashMp4Processor::_GetVideoDisconBox()
{
    const PictureSize largest = m_host->GetMaxVideoResolution();
    m_videoProp.width = largest.width;
    m_videoProp.height = largest.height;
    m_videoProp.bandwidth = m_pCurSegment->bandwidth;

    const uint32_t audioTrackId = _TrackIdOf(StreamType::Audio);
    m_uuidAuxInfo.videoTrackId = _TrackIdOf(StreamType::Video);
    m_uuidAuxInfo.videoBandwidth = m_videoProp.bandwidth;
    // Without an audio track here, the auxiliary data keeps the audio ID it had, whereas the
    // discontinuity box below gets kNoTrackId.
    if (audioTrackId != kNoTrackId) m_uuidAuxInfo.audioTrackId = audioTrackId;
    m_disconBox = BuildVideoDisconBox(m_uuidAuxInfo.videoTrackId, audioTrackId, m_videoProp);
}

// The sample entry supplies the channel count, sample size and rate; the timescale comes from the
// track state and the default duration from 'trex', so both are added afterwards.
void CDashMp4Processor::_GetAudioDisconBox()
{
    audio_prop_info_t audio = ReadAudioSampleEntry(_SampleEntriesOf(StreamType::Audio));
    audio.timescale = m_tracks[StreamType::Audio].timescale;
    audio.defaultSampleDuration = _DefaultSampleDurationOf(StreamType::Audio);
    PROCESSOR_LOG(" nChannels %d bitsPerCodedSample %d sampleRate %d timeScale %d", audio.channelCount,
                  audio.sampleSize, audio.sampleRate, audio.timescale);
    PROCESSOR_LOG("_GetAudioDisconBox defaultSampleDuration [%d]", audio.defaultSampleDuration);

    m_uuidAuxInfo.audioTrackId = _TrackIdOf(StreamType::Audio);
    m_disconBox = BuildAudioDisconBox(_TrackIdOf(StreamType::Video), m_uuidAuxInfo.audioTrackId, audio);
}

void CDashMp4Processor::_GetSubDisconBox()
{
    m_disconBox = BuildSubDisconBox();
    PROCESSOR_LOG("CDashMp4Processor::_GetSubDisconBox() entry----------------box size is [%d]",
                  static_cast<int>(m_disconBox.size()));
}

// The names cross over here: the manifest's par is the shape of the whole picture and fills the
// display ratio, while its sar is the shape of one sample and fills the pixel ratio.
void CDashMp4Processor::_GetVideoParSarInfo()
{
    const AspectRatio display = m_uuidAuxInfo.displayAspectRatio = _GetSarOrParValue(EArType::Par);
    PROCESSOR_LOG("m_uuidAuxInfo.VDarN[%d],m_uuidAuxInfo.VDarD[%d]", display.numerator, display.denominator);
    const AspectRatio pixel = m_uuidAuxInfo.pixelAspectRatio = _GetSarOrParValue(EArType::Sar);
    PROCESSOR_LOG("m_uuidAuxInfo.VParN[%d],m_uuidAuxInfo.VParD[%d]", pixel.numerator, pixel.denominator);
}

// Splits the text at the colon, so "16:9" gives {16, 9}. An absent attribute gives a
// default-constructed pair.
AspectRatio CDashMp4Processor::_GetSarOrParValue(EArType type) const
{
    const std::string& text = type == EArType::Par ? m_pCurSegment->par : m_pCurSegment->sar;
    if (text.empty()) return {};

    int64_t numerator = 0;
    int64_t denominator = 0;
    Dashcommon::getRangePosFromString(text, &numerator, &denominator, ":");
    // The helper parses ranges and reports a missing second number as an open end. Changing that
    // to 0 keeps the marker from being cut down to a meaningless 16-bit denominator.
    if (denominator == Dashcommon::kOpenRangeEnd) denominator = 0;
    return {static_cast<uint16_t>(numerator), static_cast<uint16_t>(denominator)};
}

void CDashMp4Processor::_GetUuidAuxInfoBox()
{
    m_uuidAuxInfoBox = BuildUuidAuxInfoBox(m_uuidAuxInfo, m_fragStartTime, m_segmentStartTime, m_bPeriodChanged);
    DASH_LOG("[DASH TIME] m_uuidAuxInfoBox.m_fragStartTime[%" PRId64 "] segment_start_time[%" PRId64
             "]ns m_bPeriodChanged[%d]",
             m_fragStartTime, m_segmentStartTime, m_bPeriodChanged);
    // Cleared once it is in the box, so only the first box built after a period change carries the
    // flag.
    m_bPeriodChanged = false;
}

}  // namespace dashengine
