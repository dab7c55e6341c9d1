// The readers of a 'moof': its sample tables, and the positions of the offsets that must follow when it grows.
#include <algorithm>

#include "media/CDashMp4Parser.h"
#include "media/MediaLog.h"
#include "util/DashDatetime.h"

namespace dashengine {
namespace {

// Bits of the 'tfhd' flags. The first five announce an optional field each; kTfhdBaseIsMoof
// announces none and just moves the base to the start of the 'moof'.
constexpr uint32_t kTfhdBaseDataOffset = 0x000001;
constexpr uint32_t kTfhdDescriptionIndex = 0x000002;
constexpr uint32_t kTfhdDuration = 0x000008;
constexpr uint32_t kTfhdSize = 0x000010;
constexpr uint32_t kTfhdFlags = 0x000020;
constexpr uint32_t kTfhdBaseIsMoof = 0x020000;

constexpr uint32_t kTrunDataOffset = 0x000001;
constexpr uint32_t kTrunFirstSampleFlags = 0x000004;
constexpr uint32_t kTrunDuration = 0x000100;
constexpr uint32_t kTrunSize = 0x000200;
constexpr uint32_t kTrunFlags = 0x000400;
constexpr uint32_t kTrunCompositionOffset = 0x000800;
// The fields repeated for every sample, four bytes apiece, so the number of these bits that are
// set gives the width of a table entry.
constexpr uint32_t kTrunSampleFields = kTrunDuration | kTrunSize | kTrunFlags | kTrunCompositionOffset;

constexpr uint32_t kAuxInfoType = 0x000001;  // of 'saio' and 'saiz'

constexpr uint32_t kSampleDependsOnOthers = 0x01000000;
constexpr uint32_t kSampleIsNonSync = 0x00010000;

// Reads four bytes when the flag is set and otherwise leaves the reader where it is, so calls must
// follow the order in which the fields lie in the box.
uint32_t OptionalField(BoxReader& r, uint32_t flags, uint32_t flag, uint32_t fallback)
{
    return (flags & flag) != 0 ? r.U32() : fallback;
}

// A subtitle or audio stream decides the type alone. A video stream may also carry audio, so there
// the track's own handler decides.
StreamType StreamTypeOf(uint32_t streamHandler, uint32_t trackHandler)
{
    if (streamHandler == kSubtitleHandler) return StreamType::Text;
    if (streamHandler == kAudioHandler) return StreamType::Audio;
    if (streamHandler == kVideoHandler && trackHandler == kVideoHandler) return StreamType::Video;
    if (streamHandler == kVideoHandler && trackHandler == kAudioHandler) return StreamType::Audio;
    return StreamType::Unsupported;
}

// The lists are parallel: entry i of each describes sample i, so all four must grow together.
void AppendSample(RecordBudget& records, SampleEntry& table, uint64_t offset, uint32_t size, uint64_t durationUs,
                  bool isSync)
{
    records.Append(table.offsets, offset);
    records.Append(table.sizes, size);
    records.Append(table.durationsUs, durationUs);
    records.Append(table.syncFlags, isSync);
    ++table.sampleCount;
    table.totalBytes += size;
    table.totalDurationUs += durationUs;
}

}  // namespace

// Clears what the previous 'moof' left, walks the children and then checks what the whole box has
// to fulfil. m_sampleExtents is not cleared here, since its samples may still wait for their
// 'mdat'.
int CDashMp4Parser::_ProcessMoofBox()
{
    m_moofInfo.reset();
    ReleaseRecords(m_pMdatOffset);
    ReleaseRecords(m_saioOffsetPos);
    m_firstTrunLacksOffset = false;
    m_trafFollowsData = false;
    m_trafCount = m_trunCount = 0;
    ReleaseRecords(m_trafProtections);
    m_moofHasStreamTrack = false;
    // The base for a first 'traf' that names none. Later ones go on from where the samples before
    // them ended.
    m_baseDataOffset = m_pos;
    for (StreamType type : {StreamType::Video, StreamType::Audio})
        m_indexes[type].track = m_indexes[type].fragment = kNoIndex;
    // Must precede the walk: _ReadTfhd stamps this number on the fragments it meets, and those not
    // named keep an older one.
    ++m_moofCount;

    int result = _WalkHeldBox(EMp4Type::Moof);
    // Waits for the end of the walk because a 'senc' is measured with the sample groups of its
    // 'traf', which may follow it.
    if (result == kProcessOk) result = _CheckSencs();
    if (IsCencMode()) {
        PARSER_LOG("parsed MOOF for PSSH, stream type: '%c'", static_cast<char>(m_dataType));
        m_cencInitDataManager.OnMoofAtomParsed();
    }
    // The stream's media of that time would be missing. Without a movie no track is known.
    if (result != kProcessOk || m_moofHasStreamTrack || !IsStreamHandler(m_dataType) || m_tracks.empty()) return result;
    PARSER_LOG("no traf of a %c%c%c%c track in the moof", FOURCC_CHARS(m_dataType));
    return kProcessInvalidBox;
}

// Says which boxes are walked into. A 'traf' also starts afresh: until its 'tfhd' has been read no
// track or fragment is current, so a 'trun' met before that lists nothing.
bool CDashMp4Parser::_EnterMoofContainer(uint32_t type)
{
    if (type != FourCC("traf")) return type == FourCC("tfad");
    m_curTrackIndex = m_curFragmentIndex = kNoIndex;
    m_curStreamType = StreamType::Unsupported;
    ++m_trafCount;
    m_records.Append(m_trafProtections, {});
    return true;
}

int CDashMp4Parser::_ReadMoofChild(uint32_t type, BoxReader& r)
{
    switch (type) {
    case FourCC("mfhd"):
        return _ReadMfhd(r);
    case FourCC("tfhd"):
        return _ReadTfhd(r);
    case FourCC("tfdt"):
        return _ReadTfdt(r);
    case FourCC("trun"):
        return _ReadTrun(r);
    case FourCC("saio"):
        return _ReadSaio(r);
    case FourCC("saiz"):
        return _ReadSaiz(r);
    case FourCC("senc"):
        return _ReadSenc(r);
    case FourCC("sbgp"):
        return _ReadSbgp(r);
    case FourCC("sgpd"):
        // These descriptions belong to this 'traf' alone. A group run refers to them by indexes
        // above kFragmentGroupBase, the first being kFragmentGroupBase + 1.
        return _ReadSgpd(r, _CurrentTraf().groups);
    default:
        return _SkipBox(r);
    }
}

// Fragments outlive their 'moof', hence the comparison of numbers. Samples that _AddSamples passed
// over without listing do not count towards totalBytes.
bool CDashMp4Parser::LastMoofListsBytes() const
{
    return std::any_of(m_fragments.begin(), m_fragments.end(), [this](const _SFragment& fragment) {
        return fragment.moof == m_moofCount && fragment.samples.totalBytes > 0;
    });
}

int CDashMp4Parser::_ReadMfhd(BoxReader& r)
{
    r.FullBoxHeader();
    m_fragmentSequence = r.U32();
    if (!r.Ok()) return _Underflow("readMFHD", r);
    PARSER_LOG("frag seq = %d", m_fragmentSequence);
    return kProcessOk;
}

// Makes the track's fragment current and fills in its defaults for the runs that follow. An
// unknown track is no error: its 'traf' passes, with no samples listed.
int CDashMp4Parser::_ReadTfhd(BoxReader& r)
{
    const uint32_t flags = r.FullBoxHeader().flags;
    const uint32_t trackId = _ReadTfhdTrackId(r);
    if (!r.Ok()) return _Underflow("readTFHD", r);
    // Such offsets are relative to data that moves along with the 'moof' end, so _ReadTrun and
    // _ReadSaio do not note them for correction. Set before the track is looked up, as it matters
    // for unknown tracks too.
    m_trafFollowsData = m_trafCount > 1 && (flags & (kTfhdBaseDataOffset | kTfhdBaseIsMoof)) == 0;

    const bool isKnownTrack = _SetFragInfo(trackId) == kProcessOk;
    // Stored before the indexes are cleared below: a track that has a 'tkhd' but no 'trex' still
    // gives _CheckSenc its default vector size.
    _CurrentTraf().trackIndex = m_curTrackIndex;
    if (const _STrackInfo* track = ElementAt(m_tracks, m_curTrackIndex); track && m_listener)
        m_listener->SetTimescale(track->timescale, m_curStreamType);
    if (!isKnownTrack) {
        m_curTrackIndex = m_curFragmentIndex = kNoIndex;
        return kProcessOk;
    }

    if (flags & kTfhdBaseDataOffset) {
        PARSER_LOG("DASH, base_data_offset has a explicit value!!!!!!!!!!!!!");
        m_baseDataOffset = r.U64();
    } else if (flags & kTfhdBaseIsMoof) {
        m_baseDataOffset = m_pos;
    }
    _SFragment& fragment = m_fragments[m_curFragmentIndex];
    // Taken after the optional base offset has been read and before the defaults are, so it points
    // at the description index if there is one.
    const size_t descriptionIndexPosition = r.Position();
    // The braces matter: they evaluate their items from left to right, which is the order of the
    // fields in the box. Function arguments would not promise that.
    fragment.defaults = {OptionalField(r, flags, kTfhdDescriptionIndex, fragment.trackDefaults.descriptionIndex),
                         OptionalField(r, flags, kTfhdDuration, fragment.trackDefaults.duration),
                         OptionalField(r, flags, kTfhdSize, fragment.trackDefaults.size),
                         OptionalField(r, flags, kTfhdFlags, fragment.trackDefaults.flags)};
    if (!r.Ok()) return _Overrun("readTFHD", r);

    // The processor reorders the descriptions, and then rewrites the field.
    if (flags & kTfhdDescriptionIndex)
        m_records.Append(m_moofInfo.descriptionIndexes, {descriptionIndexPosition, m_curStreamType});

    fragment.trackIndex = m_curTrackIndex;
    // Kept apart from m_baseDataOffset, which moves on with each run, because the data offset of
    // every 'trun' counts from the base of its 'traf'.
    fragment.baseDataOffset = m_baseDataOffset;
    fragment.streamType = m_curStreamType;
    fragment.samples.reset();
    fragment.trunCount = 0;
    fragment.moof = m_moofCount;
    if (m_listener)
        m_listener->SetSampleDescIndex(static_cast<int>(fragment.defaults.descriptionIndex), m_curStreamType);
    return kProcessOk;
}

// Every fragment of a subtitle stream is made to name the subtitle track of the 'moov'.
uint32_t CDashMp4Parser::_ReadTfhdTrackId(BoxReader& r)
{
    const size_t position = r.Position();
    const uint32_t trackId = r.U32();
    if (!r.Ok() || m_orgSubtitleTrackId == kNoTrackId || m_orgSubtitleTrackId == trackId) return trackId;

    PARSER_LOG("the track_id of tfhd is %d, m_orgSubtitleTrackId is %d, replace!!!!!!!!", trackId,
               m_orgSubtitleTrackId);
    // Reader positions count from the start of the held box, so they index m_boxData directly. The
    // new id is also returned, so that the lookup finds the subtitle track.
    PatchField(m_boxData, position, sizeof trackId, m_orgSubtitleTrackId);
    return m_orgSubtitleTrackId;
}

// A track must be in both lists to be usable. On failure the index that was found stays set; the
// caller uses it before clearing both.
int CDashMp4Parser::_SetFragInfo(uint32_t trackId)
{
    const auto isTrack = [&](const auto& entry) { return entry.trackId == trackId; };
    m_curFragmentIndex = FindIndex(m_fragments, isTrack);
    m_curTrackIndex = FindIndex(m_tracks, isTrack);
    m_curStreamType = StreamType::Unsupported;
    if (m_curFragmentIndex == kNoIndex || m_curTrackIndex == kNoIndex) {
        PARSER_LOG("ERROR cannot find track in the %s", m_curFragmentIndex == kNoIndex ? "trex" : "tkhd");
        return kProcessFail;
    }

    m_curStreamType = StreamTypeOf(m_dataType, m_tracks[m_curTrackIndex].handlerType);
    // Accumulates over the 'traf' boxes: one that fits the stream is enough for _ProcessMoofBox.
    m_moofHasStreamTrack |= TrackFitsStream(m_dataType, m_tracks[m_curTrackIndex].handlerType);
    if (TrackIndexes* indexes = m_indexes.Find(m_curStreamType)) {
        indexes->track = m_curTrackIndex;
        indexes->fragment = m_curFragmentIndex;
    }
    return kProcessOk;
}

int CDashMp4Parser::_ReadTfdt(BoxReader& r)
{
    const uint8_t version = r.FullBoxHeader().version;
    const size_t position = r.Position();
    const uint64_t decodeTime = version == 1 ? r.U64() : r.U32();
    if (!r.Ok()) return _Underflow("readTFDT", r);

    // The version is kept with the position because it tells whether the field there has 8 bytes
    // or 4.
    m_records.Append(m_moofInfo.tfdts, {position, version, m_curStreamType});
    if (_SFragment* fragment = ElementAt(m_fragments, m_curFragmentIndex)) fragment->baseMediaDecodeTime = decodeTime;
    if (m_listener) m_listener->SetBaseMediaDecodeTime(static_cast<int64_t>(decodeTime), m_curStreamType);
    return kProcessOk;
}

int CDashMp4Parser::_ReadTrun(BoxReader& r)
{
    const uint32_t flags = r.FullBoxHeader().flags;
    const uint32_t count = r.U32();
    const size_t dataOffsetPosition = r.Position();
    const auto dataOffset = static_cast<int32_t>(OptionalField(r, flags, kTrunDataOffset, 0));
    // A copy runs ahead to check the table, while r stays before the first sample's flags, where
    // _AddSamples goes on reading.
    BoxReader samples(r);
    OptionalField(samples, flags, kTrunFirstSampleFlags, 0);
    // With flags 0x301 and 10 samples, two fields are set, so 80 bytes must remain. Without
    // per-sample fields the width is 0 and the box sets no limit to the count.
    if (!samples.CanRead(count, sizeof(uint32_t) * __builtin_popcount(flags & kTrunSampleFields)))
        return _Overrun("readTRUN", samples);

    // Also for a track whose samples are not listed: the demuxer may know it. A negative offset points before the
    // 'moof', where nothing moves.
    const bool hasDataOffset = (flags & kTrunDataOffset) != 0;
    if (hasDataOffset && dataOffset >= 0 && !m_trafFollowsData) m_records.Append(m_pMdatOffset, dataOffsetPosition);
    // Concerns the first 'trun' of the whole 'moof', since the count is not restarted for each
    // 'traf'.
    if (m_trunCount++ == 0) m_firstTrunLacksOffset = !hasDataOffset;

    _SFragment* fragment = ElementAt(m_fragments, m_curFragmentIndex);
    if (!fragment) return kProcessOk;
    // Widening to 64 signed bits first lets a negative offset subtract by wrapping: base 1000 and
    // offset -8 give 992.
    if (hasDataOffset) m_baseDataOffset = fragment->baseDataOffset + static_cast<uint64_t>(int64_t{dataOffset});
    _AddSamples(*fragment, flags, count, r);
    return r.Ok() ? kProcessOk : _Underflow("readTRUN", r);
}

// Lists the samples of a 'trun', which lie from m_baseDataOffset on, and notes where they lie.
void CDashMp4Parser::_AddSamples(_SFragment& fragment, uint32_t flags, uint32_t count, BoxReader& r)
{
    const _STrackInfo* track = ElementAt(m_tracks, fragment.trackIndex);
    uint32_t timescale = track ? track->timescale : 0;
    PARSER_LOG("DEBUG the timeScale is %u", timescale);
    // Without either timescale durations cannot be converted, so nothing is listed, but the bytes
    // are still added up below.
    if (timescale == 0) timescale = m_movieTimescale;
    if (timescale == 0) PARSER_LOG("readTRUN, timescale zero");

    const SampleDefaults& defaults = fragment.defaults;
    const uint32_t firstSampleFlags = OptionalField(r, flags, kTrunFirstSampleFlags, defaults.flags);
    bool lists = timescale != 0;
    // A run is listed whole or not at all, and one that is refused spends nothing.
    if (lists && count > m_sampleAllowance) {
        PARSER_LOG("readTRUN, too many samples to list, %u", count);
        lists = false;
    }
    if (lists) m_sampleAllowance -= count;

    // Samples that are not listed still have to lie inside the 'mdat'. 64 bits: the sizes add up beyond 32.
    const uint64_t start = m_baseDataOffset;
    // An unlisted run without per-sample fields may claim billions of samples, so its size is
    // multiplied out instead of looped over: 4 samples of 100 bytes make 400. With such fields the
    // box's length has already bounded the count.
    const bool walks = lists || (flags & kTrunSampleFields) != 0;
    uint64_t bytes = walks ? 0 : uint64_t{count} * defaults.size;
    for (uint32_t i = 0; walks && i < count; ++i) {
        const uint32_t duration = OptionalField(r, flags, kTrunDuration, defaults.duration);
        const uint32_t size = OptionalField(r, flags, kTrunSize, defaults.size);
        // Flags given per sample win over the first-sample flags, which replace the default for
        // sample 0 only.
        const uint32_t sampleFlags = OptionalField(r, flags, kTrunFlags, i == 0 ? firstSampleFlags : defaults.flags);
        // The value is dropped, but it must be read to bring the reader to the next sample.
        OptionalField(r, flags, kTrunCompositionOffset, 0);
        const bool isSync = fragment.streamType == StreamType::Audio ||
                            (sampleFlags & (kSampleDependsOnOthers | kSampleIsNonSync)) == 0;
        // Here bytes is still the sum of the earlier samples, hence this one's offset in the run.
        // Each duration is rounded down by itself: 3000 ticks at 90000 a second become 33333 us.
        if (lists)
            AppendSample(m_records, fragment.samples, start + bytes, size,
                         duration * Dashcommon::kUsPerSecond / timescale, isSync);
        bytes += size;
    }
    // The next run without an offset starts here. For a 'moof' at 1000 with data offset 208, three
    // samples of 100 bytes start at 1208 and leave 1508.
    m_baseDataOffset = start + bytes;
    // An empty run is not noted, or AwaitsMediaData would hold back output for an 'mdat' that has
    // nothing to bring.
    if (bytes > 0) m_records.Append(m_sampleExtents, {start, bytes});
    if (lists && ++fragment.trunCount > 1) PARSER_LOG("This Fragment contain more than one trun box!!!!!!!!!!!!");
}

int CDashMp4Parser::_ReadSaio(BoxReader& r)
{
    const auto [version, flags] = r.FullBoxHeader();
    if (flags & kAuxInfoType) r.Skip(2 * sizeof(uint32_t));  // the type and its parameter
    const uint32_t count = r.U32();
    const size_t width = version == 0 ? sizeof(uint32_t) : sizeof(uint64_t);
    if (!r.CanRead(count, width)) return _Overrun("readTRUN", r);

    // The reader stands at the first offset, so position, count and width locate all of them.
    if (!m_trafFollowsData) m_records.Append(m_saioOffsetPos, {r.Position(), count, width});
    return kProcessOk;
}

// Only checked: the decryptor reads it, and must not read beyond it.
int CDashMp4Parser::_ReadSaiz(BoxReader& r)
{
    const uint32_t flags = r.FullBoxHeader().flags;
    if (flags & kAuxInfoType) r.Skip(2 * sizeof(uint32_t));
    const uint8_t defaultSize = r.U8();
    const uint32_t count = r.U32();
    // A default size other than zero holds for all samples, and then no list of sizes follows the
    // count.
    if (defaultSize == 0 && !r.CanRead(count)) return _Overrun("readSAIZ", r);
    return _SkipBox(r);
}

}  // namespace dashengine
