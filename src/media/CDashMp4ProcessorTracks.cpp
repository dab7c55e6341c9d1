// What the processor knows of its tracks: their sample descriptions, their times and their tables.
#include <algorithm>

#include "media/CDashMp4Processor.h"
#include "media/MediaLog.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"

namespace dashengine {
namespace {

using Dashcommon::kNsPerSecond;
using Dashcommon::kNsPerUs;
using Dashcommon::kUsPerSecond;

constexpr PerType<const char*> kTrackNames{{"video", "audio", "subtitle"}};

// Every fragment keeps its own description: an index that names one follows it to its new place, once `first` has
// been moved to the front.
uint32_t Renumbered(uint32_t index, uint32_t first)
{
    // Indexes count from 1, and 0 names no entry, so it stays. With first = 3, index 3 becomes 1,
    // 1 becomes 2, 2 becomes 3 and 4 stays, which is the move that std::rotate makes on the
    // entries. With first = 1 nothing changes.
    if (index == 0 || index > first) return index;
    return index == first ? 1 : index + 1;
}

}  // namespace

// For a type without track state Find answers null and the value is dropped. The setters of the
// decode time and the timescale follow the same rule.
void CDashMp4Processor::SetSampleDescIndex(int index, StreamType type)
{
    if (TrackState* track = m_tracks.Find(type)) track->sampleDescIndex = index;
}

void CDashMp4Processor::SetBaseMediaDecodeTime(int64_t decodeTime, StreamType type)
{
    if (TrackState* track = m_tracks.Find(type)) track->baseMediaDecodeTime = decodeTime;
}

void CDashMp4Processor::SetTimescale(uint32_t timescale, StreamType type)
{
    if (TrackState* track = m_tracks.Find(type)) track->timescale = timescale;
}

void CDashMp4Processor::SetProducerReferenceTime(int64_t wallClockTimeMs, uint64_t presentationTime)
{
    m_host->SetProducerReferenceTime(m_streamType, wallClockTimeMs, presentationTime);
}

// The track that the last 'moof' had of this type; null when the held 'moov' has none.
const trak_position_info* CDashMp4Processor::_TrakOf(StreamType type) const
{
    return ElementAt(m_inputControl.moovInfo.traks, m_parser.IndexesOf(type).track);
}

// The result is a view into m_inputControl.moovData, not a copy, so it holds only while that
// buffer is neither replaced nor resized. It is empty when the track is missing.
ByteSpan CDashMp4Processor::_SampleEntriesOf(StreamType type) const
{
    const trak_position_info* trak = _TrakOf(type);
    if (!trak) return {};
    return BoxReader(BytesAfter(m_inputControl.moovData, trak->entriesPosition)).Bytes(trak->entriesSize);
}

// Moves the sample entry in use to the front of its track's list, then corrects the numbers that
// refer to entries, first in the 'trex' defaults and then in the 'moof'. Video and audio are both
// handled whichever of the two the stream is; for another type the method stops after the reset.
void CDashMp4Processor::_ModifySampleDesc()
{
    // 1 means that nothing was moved. Without this reset, a shift from earlier initialisation data
    // would be applied to indexes that never needed it.
    for (TrackState& track : m_tracks) track.firstDescription = 1;
    if (m_streamType != StreamType::Video && m_streamType != StreamType::Audio) return;
    if (!_TrakOf(m_streamType)) PROCESSOR_LOG("Abnormal m_%sTrackIndex value!!!!", kTrackNames[m_streamType]);
    for (StreamType type : {StreamType::Video, StreamType::Audio}) {
        _ModifyTrackSampleDesc(type);
        _RenumberTrexDefault(type);
    }
    // Has to follow the loop, because it needs the final firstDescription of both tracks.
    _RenumberDescriptions(m_inputControl.moofData, m_inputControl.moofInfo);
}

// A decoder that looks only at the first entry finds there the one that the first fragment uses. No size changes.
void CDashMp4Processor::_ModifyTrackSampleDesc(StreamType type)
{
    const trak_position_info* trak = _TrakOf(type);
    // A single entry is in front already, so firstDescription keeps its 1 and the renumbering
    // changes nothing.
    if (!trak || trak->entryCount == 1) return;
    const std::vector<ByteSpan> entries = ListSampleEntries(_SampleEntriesOf(type), trak->entryCount);
    if (entries.empty()) {
        PROCESSOR_LOG("Debug:Abnormally input!!");
        return;
    }

    // Taken by reference, so that an index corrected by _CalibrationDescIndex for a protected
    // segment is kept in the track state and not just used here.
    int& index = m_tracks[type].sampleDescIndex;
    if (!m_pCurSegment->contentProtections.empty())
        index = _CalibrationDescIndex(entries, index, FourCC(type == StreamType::Video ? "encv" : "enca"));
    // Index 1 is in front already and anything below it names no entry, so neither moves data. An
    // index past the end of the list finds no element and ends the same way.
    const ByteSpan* chosen = index > 1 ? ElementAt(entries, index - 1) : nullptr;
    if (!chosen) return;

    Bytes& moov = m_inputControl.moovData;
    // Turns an address inside the 'moov' into an iterator of the same buffer, which works only
    // because the entry spans point into that buffer.
    const auto at = [&](const uint8_t* byte) { return moov.begin() + (byte - moov.data()); };
    // Rotates the stretch from the first entry to the end of the chosen one: A B C D with C chosen
    // becomes C A B D. Bytes outside the stretch stay put, so positions noted for later boxes
    // remain right. Entries may differ in length, so the spans in `entries` no longer mark entry
    // borders after this.
    std::rotate(at(entries.front().begin()), at(chosen->begin()), at(chosen->end()));
    // Set only after a real rotation, since the renumbering steps take any value above 1 as proof
    // that entries have moved.
    m_tracks[type].firstDescription = static_cast<uint32_t>(index);
}

// Patches the default description index, which follows the track ID in 'trex'. Fragments that
// carry no index of their own rely on it, so the old number would lead them to another entry. It
// must run once per rotation: with first = 3, a second pass would turn 3 into 1 and then into 2.
void CDashMp4Processor::_RenumberTrexDefault(StreamType type)
{
    const _SFragment* fragment = ElementAt(m_parser.Fragments(), m_parser.IndexesOf(type).fragment);
    if (!fragment) return;
    const size_t position = fragment->trackIdPosition + sizeof fragment->trackId;
    Bytes& moov = m_inputControl.moovData;
    const auto index = static_cast<uint32_t>(BoxReader(BytesAfter(moov, position)).U32());
    PatchField(moov, position, sizeof index, Renumbered(index, m_tracks[type].firstDescription));
}

// The positions in `info` must belong to the bytes in `moof`, as they are used as plain offsets.
// For a track whose entries were not moved, the same value is written back.
void CDashMp4Processor::_RenumberDescriptions(Bytes& moof, const moof_info_t& info) const
{
    for (const description_index_position& field : info.descriptionIndexes) {
        const TrackState* track = m_tracks.Find(field.streamType);
        if (!track) continue;
        const auto index = static_cast<uint32_t>(BoxReader(BytesAfter(moof, field.position)).U32());
        PatchField(moof, field.position, sizeof index, Renumbered(index, track->firstDescription));
    }
}

// Computes a * b / c, rounded to the nearest integer: 180000 * 1000000000 / 90000 gives
// 2000000000. On a negative factor, a divisor of 0 or less, or a null result it fails without
// writing, so the target keeps its earlier value.
int CDashMp4Processor::_Rescale(int64_t a, int64_t b, int64_t c, int64_t* result) const
{
    if (a < 0 || b < 0 || c <= 0 || !result) {
        PROCESSOR_LOG(" Input Parameter error!!!!!!!!a %" PRId64 ", b %" PRId64 ", c %" PRId64 ", d %p", a, b, c,
                      static_cast<void*>(result));
        return kProcessFail;
    }
    *result = Dashcommon::Rescale(a, b, c, Dashcommon::Rounding::Nearest);
    return kProcessOk;
}

// Derives this processor's own pair of times in nanoseconds once both decode time and timescale
// are known: 270000 at 90000 ticks per second is 3000000000 ns. The pair that goes into the
// auxiliary box is a different one, which SetFragTime fills.
void CDashMp4Processor::_SetPrivFragTime()
{
    const TrackState* track = m_tracks.Find(m_streamType);
    if (!track || track->baseMediaDecodeTime == kUnsetTime || track->timescale == 0) return;

    _Rescale(track->baseMediaDecodeTime, kNsPerSecond, track->timescale, &m_privFragStartTime);
    // The multiplication saturates, so an extreme start time stops at the limit of the type
    // instead of wrapping round.
    m_privSegmentStartTime = Dashcommon::SaturatingMul(m_pCurSegment->mediaTimeStartUs, kNsPerUs);
    PROCESSOR_TIME_LOG(" m_%sBaseMediaDecodeTime %" PRId64 "  m_%sTimescale %d -> m_privFragStartTime %" PRId64
                       "ns m_privSegmentStartTime %" PRId64 "ns",
                       kTrackNames[m_streamType], track->baseMediaDecodeTime, kTrackNames[m_streamType],
                       track->timescale, m_privFragStartTime, m_privSegmentStartTime);
}

// While no time has been derived, kUnsetTime goes out as an unsigned number. The cast back to
// signed in SetFragTime restores it, so an unset time stays recognisable between the two.
void CDashMp4Processor::GetPrivFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs) const
{
    *fragTimeNs = static_cast<uint64_t>(m_privFragStartTime);
    *segmentTimeNs = static_cast<uint64_t>(m_privSegmentStartTime);
    PROCESSOR_TIME_LOG(" GetPrivFragTime get time %" PRId64 " %" PRId64, m_privFragStartTime, m_privSegmentStartTime);
}

// The first start time wins, and later calls change nothing until resetDisconBox. Passing on an
// unset time does not use up that one chance, because the test looks for kUnsetTime.
void CDashMp4Processor::SetFragTime(uint64_t fragTimeNs, uint64_t segmentTimeNs)
{
    if (m_fragStartTime != kUnsetTime) {
        PROCESSOR_TIME_LOG(" m_fragStartTime %" PRId64 " && m_segmentStartTime %" PRId64
                           " has already seted, just return",
                           m_fragStartTime, m_segmentStartTime);
        return;
    }
    m_fragStartTime = static_cast<int64_t>(fragTimeNs);
    m_segmentStartTime = static_cast<int64_t>(segmentTimeNs);
    PROCESSOR_TIME_LOG(" SetFragTime set time %" PRId64 " %" PRId64, m_fragStartTime, m_segmentStartTime);
}

// Drops both pairs of times, which lets SetFragTime accept a value again.
void CDashMp4Processor::resetDisconBox(bool forgetBoxes)
{
    m_privFragStartTime = m_fragStartTime = kUnsetTime;
    m_privSegmentStartTime = m_segmentStartTime = 0;
    DASH_LOG("[DASH TIME] Debug:m_fragStartTime&&m_segmentStartTime reset to -1");
    // With no box left to compare against, the next discontinuity box is written even if its
    // parameters are the same, unless a refresh is due at that moment.
    if (forgetBoxes) m_lastDisconBox.clear();
}

void CDashMp4Processor::SetStreamTime(uint64_t timeUs)
{
    PROCESSOR_LOG("setStreamTime : %" PRIu64, timeUs);
}

// For a type other than video and audio *out is not written, so the caller must give it a value
// beforehand.
void CDashMp4Processor::GetBaseMediaDecodeTimeUS(StreamType type, uint64_t* out) const
{
    if (type != StreamType::Video && type != StreamType::Audio) return;
    const TrackState& track = m_tracks[type];
    *out = Dashcommon::SaturateCast<uint64_t>(
        Dashcommon::Rescale(track.baseMediaDecodeTime, kUsPerSecond, track.timescale));
    PROCESSOR_LOG("%sBaseMediaDecoderTime %f", kTrackNames[type], static_cast<double>(*out));
}

// Hands out a pointer to the parser's own fragment data, good only as long as the parser keeps
// that fragment. When there is no fragment, or one without samples, *out stays untouched.
bool CDashMp4Processor::GetSampleEntryInfo(StreamType type, SampleEntry** out)
{
    const TrackState* track = m_tracks.Find(type);
    _SFragment* fragment = track ? ElementAt(m_parser.Fragments(), track->fragment) : nullptr;
    if (!fragment || fragment->samples.sampleCount == 0) return false;
    *out = &fragment->samples;
    return true;
}

// Answers 1 for found and 0 for not found. This is not a status code, so it must not be compared
// with kProcessOk, which is 0.
int CDashMp4Processor::GetSegmentEntryInfo(StreamType type, _SegmentEntry** out)
{
    const TrackState* track = m_tracks.Find(type);
    _SegmentEntry* entry = track ? ElementAt(m_parser.SegmentEntries(), track->segmentEntry) : nullptr;
    if (!entry || entry->referenceCount == 0) return 0;
    *out = entry;
    return 1;
}

// Tests just whether an index was noted. GetSegmentEntryInfo can still answer 0 afterwards, when
// the entry holds no references.
bool CDashMp4Processor::HasSidxBoxInfo() const
{
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [](const TrackState& track) { return track.segmentEntry != kNoIndex; });
}

}  // namespace dashengine
