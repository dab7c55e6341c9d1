// The walk through the boxes inside a held 'moov' or 'moof', and the readers of the 'moov'.
#include <algorithm>

#include "media/CDashMp4Parser.h"
#include "media/MediaLog.h"
#include "media/SampleDescriptions.h"

namespace dashengine {
namespace {

// Far beyond any real movie; it keeps the searches by track id short.
constexpr size_t kMaxTracks = 256;

// Version 1 widens the time fields to 64 bits; any other version is read as 32 bits.
uint64_t ReadTime(BoxReader& r, uint8_t version)
{
    return version == 1 ? r.U64() : r.U32();
}

// Reads the start that 'mvhd', 'tkhd' and 'mdhd' share, and answers the version.
uint8_t SkipCreationTimes(BoxReader& r)
{
    const uint8_t version = r.FullBoxHeader().version;
    ReadTime(r, version);
    ReadTime(r, version);
    return version;
}

// Serves both the tracks from 'tkhd' and the fragments from 'trex', as each entry carries a
// trackId.
template <typename List>
bool HasTrack(const List& list, uint32_t trackId)
{
    return FindIndex(list, [&](const auto& entry) { return entry.trackId == trackId; }) != kNoIndex;
}

}  // namespace

// One flat loop: a container gives up only its header, so that its children come next. What the walk records may take
// as much memory as the box itself may.
int CDashMp4Parser::_WalkHeldBox(EMp4Type family)
{
    m_records.Renew(kMaxHeldSize);
    BoxReader cursor = PayloadReader(m_boxData);
    int result = kProcessOk;
    while (result == kProcessOk && cursor.Remaining() > 0) {
        // Each turn consumes at least the 8 bytes of a header or fails, so the loop ends. One to
        // seven stray bytes at the end make the box invalid.
        _SMp4Box box;
        result = _ReadBox(box, cursor);
        if (result == kProcessOk) result = _ProcessBox(box, cursor, family);
    }
    return result;
}

// Leaves the cursor on the first byte of the payload.
int CDashMp4Parser::_ReadBox(_SMp4Box& box, BoxReader& cursor) const
{
    const auto lacks = [&](size_t needed, const char* text) {
        const bool lacking = cursor.Remaining() < needed;
        if (lacking) PARSER_LOG("readBox, buffer %s, %zu", text, cursor.Remaining());
        return lacking;
    };
    if (lacks(kBoxHeaderSize, "underflow")) return kProcessInvalidBox;
    const uint32_t sizeField = cursor.U32();
    box.type = cursor.FourCC();
    box.size = sizeField;
    // Has to match what the cursor has consumed by the end of this method: 8 bytes, 8 more with a
    // large size, and 16 more for a 'uuid'.
    box.handled = BoxHeaderLength(sizeField, box.type);

    if (sizeField == kLargeSizeMarker) {
        if (lacks(kLargeSizeLength, "< 8")) return kProcessInvalidBox;
        box.size = cursor.U64();
    }
    if (box.type == FourCC("uuid")) {
        if (lacks(kExtendedTypeLength, "< 16")) return kProcessInvalidBox;
        cursor.Skip(kExtendedTypeLength);
    }
    // A smaller size would wrap around in the `box.size - box.handled` of _ProcessBox. A size
    // field of 0, which by the standard means "up to the end of the file", is refused here as
    // well.
    if (box.size >= box.handled) return kProcessOk;
    PARSER_LOG("readBox, box read fail");
    return kProcessInvalidBox;
}

int CDashMp4Parser::_ProcessBox(const _SMp4Box& box, BoxReader& cursor, EMp4Type family)
{
    const bool inMoov = family == EMp4Type::Moov;
    // A container returns with the cursor on its first child, which the walk reads next. Its own
    // size is not looked at again.
    if (inMoov ? _EnterMoovContainer(box.type) : _EnterMoofContainer(box.type)) return kProcessOk;

    const size_t payloadPosition = cursor.Position();
    cursor.Skip(box.size - box.handled);
    // The child claims more bytes than its holder has left.
    if (!cursor.Ok()) return _Overrun("Error! skipBox", BoxReader(BytesAfter(m_boxData, payloadPosition)));
    // This reader starts at the beginning of m_boxData and ends with this box. A child's reader
    // therefore cannot run into the next box, and the positions it notes can be given to
    // PatchField as they are.
    BoxReader r(m_boxData.data(), cursor.Position());
    r.Skip(payloadPosition);

    // A 'pssh' takes its own way because _ReadPssh needs the box with its header, and the position
    // of that header to turn the box into 'free'.
    if (box.type != FourCC("pssh")) {
        if (inMoov) return _ReadMoovChild(box.type, r);
        // The boxes after one too short for its fields may hold offsets, which must follow when the 'moof' grows.
        const int result = _ReadMoofChild(box.type, r);
        return result == kProcessInvalidBox ? result : kProcessOk;
    }

    if (r.Ok()) {
        // Back from the payload to the header: a payload at 116 after a header of 8 bytes gives
        // 108.
        const size_t position = payloadPosition - static_cast<size_t>(box.handled);
        _ReadPssh({m_boxData.data() + position, static_cast<size_t>(box.size)}, position, family);
    } else {
        _Underflow("[PSSH] read pssh", r);
    }
    return kProcessOk;
}

int CDashMp4Parser::_SkipBox(const BoxReader& r) const
{
    return r.Ok() ? kProcessOk : _Underflow("Error! skipBox", r);
}

// Answers kProcessFail whatever the reader's state, so that callers can return it directly. They
// also use it when a list is full or no track is there to take the values.
int CDashMp4Parser::_Underflow(const char* reader, const BoxReader& r) const
{
    PARSER_LOG("%s, buffer underflow, %zu", reader, r.Size() - r.Position());
    return kProcessFail;
}

// Content that a box declares and does not hold: a child, or entries that its count or flags promise. The stream is
// damaged, and what the box says cannot be rewritten safely.
int CDashMp4Parser::_Overrun(const char* reader, const BoxReader& r) const
{
    _Underflow(reader, r);
    return kProcessInvalidBox;
}

int CDashMp4Parser::_ProcessMoovBox()
{
    // What an earlier 'moov' left has to go first, or a repeated one would fail on its own track
    // ids as duplicates.
    m_moovInfo.reset();
    m_tracks.clear();
    m_fragments.clear();
    m_orgSubtitleTrackId = kNoTrackId;
    m_psshinfoMoov = {};
    m_psshinfoMoof = {};

    // The result is kept rather than returned at once, so that the DRM manager hears of the end of
    // the 'moov' after a failed walk too.
    const int result = _WalkHeldBox(EMp4Type::Moov);
    if (IsCencMode()) {
        PARSER_LOG("parsed MOOV for PSSH");
        m_cencInitDataManager.OnMoovAtomParsed();
    }
    // Waits for the end of the walk, since 'mvex' may stand before or after the tracks.
    _AlignSubtitleTrex();

    // Such a stream would play the wrong kind of media, or nothing.
    const bool hasStreamTrack = std::any_of(m_tracks.begin(), m_tracks.end(), [this](const _STrackInfo& track) {
        return TrackFitsStream(m_dataType, track.handlerType);
    });
    if (result != kProcessOk || hasStreamTrack || !IsStreamHandler(m_dataType)) return result;
    PARSER_LOG("no %c%c%c%c track in the moov", FOURCC_CHARS(m_dataType));
    return kProcessInvalidBox;
}

bool CDashMp4Parser::_EnterMoovContainer(uint32_t type)
{
    switch (type) {
    case FourCC("trak"):
        // A 'trak' beyond the limit is then skipped whole as an ordinary child, so its contents
        // cannot overwrite those of the last track kept.
        if (m_moovInfo.traks.size() == kMaxTracks) return false;
        // Appended before the 'tkhd' is read: _TrackBeingRead derives the current track from the
        // length of this list.
        m_records.Append(m_moovInfo.traks, {});
        return true;
    case FourCC("mvex"):
    case FourCC("mdia"):
    case FourCC("minf"):
    case FourCC("stbl"):
    case FourCC("edts"):
        return true;
    default:
        return false;
    }
}

int CDashMp4Parser::_ReadMoovChild(uint32_t type, BoxReader& r)
{
    switch (type) {
    case FourCC("mvhd"):
        return _ReadMvhd(r);
    case FourCC("tkhd"):
        return _ReadTkhd(r);
    case FourCC("mdhd"):
        return _ReadMdhd(r);
    case FourCC("hdlr"):
        return _ReadHdlr(r);
    case FourCC("stsd"):
        return _ReadStsd(r);
    case FourCC("trex"):
        return _ReadTrex(r);
    case FourCC("sgpd"): {
        _STrackInfo* track = _TrackBeingRead();
        return track ? _ReadSgpd(r, track->protectionGroups) : _SkipBox(r);
    }
    default:
        return _SkipBox(r);
    }
}

int CDashMp4Parser::_ReadMvhd(BoxReader& r)
{
    const uint8_t version = SkipCreationTimes(r);
    const uint32_t timescale = r.U32();
    const uint64_t duration = ReadTime(r, version);
    // The members are set after this check, so a box cut short leaves the earlier values in place.
    if (!r.Ok()) return _Underflow("readMVHD", r);

    m_movieTimescale = timescale;
    m_movieDuration = duration;
    PARSER_LOG(" movie timescale: %u", m_movieTimescale);
    PARSER_LOG(" movie duration: %" PRIu64, m_movieDuration);
    return kProcessOk;
}

int CDashMp4Parser::_ReadTkhd(BoxReader& r)
{
    const uint8_t version = SkipCreationTimes(r);
    _STrackInfo track;
    track.trackId = r.U32();
    r.U32();  // reserved
    track.duration = ReadTime(r, version);
    if (!r.Ok() || m_tracks.size() == kMaxTracks) return _Underflow("readTKHD", r);

    // An id has to name one track, as later boxes find theirs by it. A duplicate ends the walk
    // with a failure.
    if (HasTrack(m_tracks, track.trackId)) {
        PARSER_LOG("the %d trak id is duplicated", track.trackId);
        return kProcessFail;
    }
    m_records.Append(m_tracks, track);
    return kProcessOk;
}

_STrackInfo* CDashMp4Parser::_TrackBeingRead()
{
    // Each 'trak' adds to one list and its 'tkhd' to the other. Inside a third 'trak' whose 'tkhd'
    // has not come yet, there are two tracks and the index is 2, so the answer is null and not the
    // track before. 'mdhd', 'hdlr' and 'stsd' thus count on a 'tkhd' ahead of them.
    return ElementAt(m_tracks, static_cast<int>(m_moovInfo.traks.size()) - 1);
}

int CDashMp4Parser::_ReadMdhd(BoxReader& r)
{
    const uint8_t version = SkipCreationTimes(r);
    const uint32_t timescale = r.U32();
    const uint64_t duration = ReadTime(r, version);
    _STrackInfo* track = _TrackBeingRead();
    if (!r.Ok() || !track) return _Underflow("readMDHD", r);

    track->timescale = timescale;
    track->duration = duration;
    return kProcessOk;
}

int CDashMp4Parser::_ReadHdlr(BoxReader& r)
{
    r.FullBoxHeader();
    r.U32();  // pre_defined
    const uint32_t handler = r.FourCC();
    _STrackInfo* track = _TrackBeingRead();
    if (!r.Ok() || !track) return _Underflow("readHDLR", r);

    track->handlerType = handler;
    // Needs the handler type set just above, which decides between the video and the audio index.
    _LinkSegmentEntry(track->trackId);

    // The first subtitle track wins; _AlignSubtitleTrex works with its id after the walk.
    if (m_dataType == kSubtitleHandler && IsSubtitleHandler(handler) && m_orgSubtitleTrackId == kNoTrackId) {
        m_orgSubtitleTrackId = track->trackId;
        PARSER_LOG("Set m_orgSubtitleTrackId %d", m_orgSubtitleTrackId);
    }
    return kProcessOk;
}

int CDashMp4Parser::_ReadStsd(BoxReader& r)
{
    r.FullBoxHeader();
    const uint32_t entryCount = r.U32();
    const size_t entriesPosition = r.Position();
    // Rest is called on a copy, so that `r` stays at the first entry for the loop below.
    const ByteSpan entries = BoxReader(r).Rest();
    // Steps over the entries to prove that the box holds as many as it declares. The count may be
    // any 32-bit number, but the loop stops at the first entry that is not there.
    for (uint32_t i = 0; i < entryCount && r.Ok(); ++i) NextBox(r);
    if (!r.Ok()) return _Overrun("readSTSD", r);

    // Fills the empty record that _EnterMoovContainer appended for this 'trak'. The position
    // counts from the start of m_boxData.
    if (!m_moovInfo.traks.empty()) m_moovInfo.traks.back() = {entriesPosition, entries.size(), entryCount};
    if (_STrackInfo* track = _TrackBeingRead()) track->protection = TrackProtection(entries, entryCount);
    return kProcessOk;
}

int CDashMp4Parser::_ReadTrex(BoxReader& r)
{
    const size_t payloadPosition = r.Position();
    r.FullBoxHeader();
    _SFragment fragment;
    // Noted so that _AlignSubtitleTrex can overwrite the id in the held bytes.
    fragment.trackIdPosition = r.Position();
    fragment.trackId = r.U32();
    // The braces matter: a braced list is evaluated from left to right, so the four fields are
    // read in the order of the box.
    fragment.trackDefaults = {r.U32(), r.U32(), r.U32(), r.U32()};
    if (!r.Ok() || m_fragments.size() == kMaxTracks) return _Underflow("readTREX", r);

    if (HasTrack(m_fragments, fragment.trackId)) {
        PARSER_LOG("the %d trex id is duplicated", fragment.trackId);
        return kProcessFail;
    }
    m_records.Append(m_moovInfo.trexes, {payloadPosition});
    m_records.Append(m_fragments, std::move(fragment));
    return kProcessOk;
}

// Some packagers number the subtitle track differently in 'tkhd' and in 'trex' and 'tfhd'. The 'tkhd' wins.
void CDashMp4Parser::_AlignSubtitleTrex()
{
    // Nothing to align without a subtitle track or a 'trex', or when some 'trex' already carries
    // the id.
    if (m_orgSubtitleTrackId == kNoTrackId || m_fragments.empty() || HasTrack(m_fragments, m_orgSubtitleTrackId))
        return;

    _SFragment& fragment = m_fragments.front();
    PARSER_LOG("Modify trex track id from %d to be %d", fragment.trackId, m_orgSubtitleTrackId);
    fragment.trackId = m_orgSubtitleTrackId;
    // Record and bytes have to change together. With 1 in the 'tkhd' and 2 in the first 'trex',
    // both the fragment and the box end up with 1.
    PatchField(m_boxData, fragment.trackIdPosition, sizeof fragment.trackId, fragment.trackId);
}

}  // namespace dashengine
