// The top-level walk. Input is taken as it comes rather than left in the ring until a box is whole: a box may be larger
// than the ring, and the pipeline asks for a segment's next range only once the ring is empty.
#include "media/CDashMp4Parser.h"

#include <algorithm>

#include "media/MediaLog.h"

namespace dashengine {
namespace {

constexpr uint32_t kMdat = FourCC("mdat");
constexpr uint32_t kFillerType = 0x0F0F0F0F;

// Bounds how long a copy keeps the transport and the host's pull from the two rings.
constexpr uint64_t kMaxChunkSize = 256 * 1024;

}  // namespace

CDashMp4Parser::CDashMp4Parser(Dashcommon::CPlayerSupport* playerSupport)
    : m_playerSupport(playerSupport), m_cencInitDataManager(playerSupport)
{
}

void CDashMp4Parser::Reset()
{
    m_movieTimescale = 0;
    m_movieDuration = 0;
    m_tracks.clear();
    m_fragments.clear();
    m_curTrackIndex = kNoIndex;
    m_curFragmentIndex = kNoIndex;
    m_fragmentSequence = 0;
    m_sampleAllowance = kMaxSampleAllowance;
    ReleaseRecords(m_sampleExtents);
    m_heldOutput.clear();
    Restart();
}

void CDashMp4Parser::Restart()
{
    m_box = {};
    m_boxData.clear();
}

bool CDashMp4Parser::IsInsideBox() const
{
    if (m_box.state != BoxState::Passing) return !m_boxData.empty();
    return m_box.size > std::max<uint64_t>(m_box.handled, m_boxData.size());
}

bool CDashMp4Parser::HasPendingOutput() const
{
    if (m_box.state != BoxState::Passing) return false;
    return m_box.handled < m_boxData.size() || (!m_heldOutput.empty() && !AwaitsMediaData());
}

// The first bytes held are the 'moof''s, which the box limit bounds; whatever follows it is bounded on its own.
int CDashMp4Parser::HoldOutput(ByteSpan bytes)
{
    if (m_heldOutput.empty()) m_heldMoofSize = bytes.size();
    const size_t held = m_heldOutput.size() + bytes.size();
    if (held > kMaxHeldSize || held - m_heldMoofSize > kMaxHeldBeforeMdat) {
        PARSER_LOG("too much to hold before the mdat, %zu", held);
        return kProcessInvalidBox;
    }
    m_heldOutput.insert(m_heldOutput.end(), bytes.begin(), bytes.end());
    return kProcessOk;
}

int CDashMp4Parser::TransferBlock(const void* adaptationSet, const std::string& indexRange, Dashcommon::ByteRing& in,
                                  Dashcommon::IOutputBuffer& out, size_t& outLen, segment_type_t kind)
{
    PARSER_LOG("Entry TransferBlock total buffer size:%zu ++++++++++++++", size_t{in.Size()});
    int result = kProcessOk;
    while (result == kProcessOk) {
        switch (m_box.state) {
        case BoxState::AwaitingHeader:
            result = _ParseBoxHeader(in, kind);
            break;
        case BoxState::Collecting:
            result = _CollectBox(in, kind);
            if (result == kProcessOk && m_box.type != kMdat) result = _ProcessCompleteBox(adaptationSet, indexRange);
            break;
        case BoxState::Passing:
            result = _OutputBoxData(out, outLen);
            if (result == kProcessOk) result = _TransferBoxData(in, out, outLen);
            if (result == kProcessOk) _FinishBox(indexRange);
            break;
        }
    }
    PARSER_LOG("Exit TransferBlock  residual buffer size:%zu -------------", size_t{in.Size()});
    return result;
}

// Takes input until m_boxData has `size` bytes. Memory follows the bytes that came, not the size that was claimed; a
// lack of it ends the stream where processing catches it, since trying again would only stall it.
int CDashMp4Parser::_FillBoxData(Dashcommon::ByteRing& in, size_t size)
{
    const size_t held = m_boxData.size();
    if (held >= size) return kProcessOk;

    const auto count = static_cast<unsigned>(std::min<size_t>(size - held, in.Size()));
    m_boxData.resize(held + count);
    if (!in.PopFront(count, m_boxData.data() + held)) {
        m_boxData.resize(held);
        return kProcessFail;
    }
    m_inputPos += count;
    return m_boxData.size() == size ? kProcessOk : kProcessNeedInput;
}

// A header that is whole in the ring is judged there, and leaves it only when it is sound. The start of one that is
// not yet whole is taken, so that a segment cut inside a header drains its ring and can be seen to be cut.
int CDashMp4Parser::_ParseBoxHeader(Dashcommon::ByteRing& in, segment_type_t kind)
{
    if (m_boxData.empty()) m_pos = m_inputPos;
    constexpr size_t kLongestHeader = kBoxHeaderSize + kLargeSizeLength + kExtendedTypeLength;
    uint8_t header[kLongestHeader];
    const size_t held = std::min(m_boxData.size(), kLongestHeader);
    std::copy_n(m_boxData.begin(), held, header);
    const auto available = [&](size_t length) {
        return held >= length || in.Peek(0, static_cast<unsigned>(length - held), header + held);
    };

    size_t length = kBoxHeaderSize;
    if (available(length)) {
        const uint32_t sizeField = BoxReader(ByteSpan(header, length)).U32();
        const uint32_t type = BoxType({header, length});
        length = BoxHeaderLength(sizeField, type);
        if (!available(length) && (type == kFillerType || (sizeField != kLargeSizeMarker && sizeField < length)))
            return _RefuseHeader();
    }
    if (!available(length)) {
        PARSER_LOG("no more data in inputBuffer, just exit");
        const int result = _FillBoxData(in, length);
        return result == kProcessFail ? result : kProcessNeedInput;
    }

    const int result = _ReadHeaderFields({header, length}, kind);
    if (result != kProcessOk) return result;
    if (m_box.type == FourCC("moof")) m_hasMoofInSegment = true;
    return _FillBoxData(in, length);
}

int CDashMp4Parser::_ReadHeaderFields(ByteSpan header, segment_type_t kind)
{
    BoxReader r(header);
    const uint32_t sizeField = r.U32();
    const uint32_t type = r.FourCC();
    PARSER_LOG("box %c%c%c%c, size %u", FOURCC_CHARS(type), sizeField);
    const uint64_t size = sizeField == kLargeSizeMarker ? r.U64() : sizeField;
    if (type == kFillerType || size < header.size() || (type != kMdat && size > kMaxHeldSize)) return _RefuseHeader();

    // Samples that no 'moof' lists cannot be told apart.
    if (type == kMdat && kind == segment_type_t::Media && !m_hasMoofInSegment) {
        PARSER_LOG("mdat without moof in a media segment");
        return kProcessInvalidBox;
    }
    // A demuxer would read them elsewhere, or stop.
    if (type == kMdat && !_SamplesLieIn(m_pos + header.size(), size - header.size())) {
        PARSER_LOG("samples outside the mdat at %" PRIu64 ", size %" PRIu64, m_pos, size);
        return kProcessInvalidBox;
    }
    if (type == kMdat) ReleaseRecords(m_sampleExtents);
    m_box = {size, type, header.size(), BoxState::Collecting};
    return kProcessOk;
}

int CDashMp4Parser::_RefuseHeader() const
{
    PARSER_LOG("invalid iso box ,cannot be parsed");
    return kProcessInvalidBox;
}

int CDashMp4Parser::_CollectBox(Dashcommon::ByteRing& in, segment_type_t kind)
{
    if (m_listener) m_listener->OnBoxStart(this, m_box.type);
    if (m_box.type != kMdat) {
        const int result = _FillBoxData(in, static_cast<size_t>(m_box.size));
        if (result == kProcessNeedInput) PARSER_LOG("3no more data in inputBuffer, just exit");
        if (result != kProcessOk) return result;
    }
    m_box.handled = 0;
    m_box.state = BoxState::Passing;

    // An 'ftyp' would announce new initialisation data, which such a segment does not have.
    if (kind == segment_type_t::Media && m_box.type == FourCC("ftyp") && m_listener &&
        !m_listener->IsSegmentSelfInit()) {
        PARSER_LOG("out of spec content ftyp count should not be found in media segment");
        m_box.type = FourCC("styp");
    }
    return kProcessOk;
}

// A box that declares more than it holds is dropped; one whose reader failed otherwise is offered and passed on all the
// same.
int CDashMp4Parser::_ProcessCompleteBox(const void* adaptationSet, const std::string& indexRange)
{
    const int result = _ReadCompleteBox(adaptationSet);
    if (result == kProcessInvalidBox) {
        Restart();
        return result;
    }
    if (m_listener && !m_listener->OnBoxEnd(indexRange, this, m_box.type)) {
        Restart();
        return kProcessBoxHandled;
    }
    return m_box.type == FourCC("moof") ? kProcessBoxHandled : result;
}

int CDashMp4Parser::_ReadCompleteBox(const void* adaptationSet)
{
    const auto done = [this](const char* name, int result) {
        PARSER_LOG("process %s complete", name);
        return result;
    };
    switch (m_box.type) {
    case FourCC("moov"):
        return done("moov", _ProcessMoovBox());
    case FourCC("moof"): {
        const int result = _ProcessMoofBox();
        // A 'moof' that could not be walked to its end must not grow: some of its offsets may be unknown.
        if (result == kProcessOk) _ProcessPsshInfo();
        m_box.size = m_boxData.size();
        return done("moof", result);
    }
    case FourCC("emsg"):
        return done("emsg", _ProcessEmsgBox(adaptationSet));
    case FourCC("prft"):
        return done("prft", _ProcessPrftBox());
    case FourCC("ftyp"):
    case FourCC("styp"):
        return done("ftyp/styp", _ProcessFtypStypBox());
    default:
        return kProcessOk;
    }
}

bool CDashMp4Parser::_SamplesLieIn(uint64_t payloadStart, uint64_t payloadSize) const
{
    return std::all_of(m_sampleExtents.begin(), m_sampleExtents.end(), [&](const SampleExtent& extent) {
        return extent.start >= payloadStart && extent.start - payloadStart <= payloadSize &&
               extent.size <= payloadSize - (extent.start - payloadStart);
    });
}

int CDashMp4Parser::_OutputBoxData(Dashcommon::IOutputBuffer& out, size_t& outLen)
{
    if (!HasPendingOutput()) return kProcessOk;
    if (AwaitsMediaData()) {
        const int result = HoldOutput(m_boxData);
        if (result == kProcessOk) m_box.handled = m_boxData.size();
        return result;
    }
    const auto write = [&](Bytes& bytes) {
        const int result = bytes.empty() ? kProcessOk : PushWhole(out, bytes);
        if (result == kProcessOk) outLen += bytes.size();
        return result;
    };
    if (const int result = write(m_heldOutput); result != kProcessOk) return result;
    m_heldOutput.clear();
    if (m_box.handled >= m_boxData.size()) return kProcessOk;
    if (const int result = write(m_boxData); result != kProcessOk) return result;
    m_box.handled = m_boxData.size();
    return kProcessOk;
}

// The payload of an 'mdat', copied once: straight from ring to ring.
int CDashMp4Parser::_TransferBoxData(Dashcommon::ByteRing& in, Dashcommon::IOutputBuffer& out, size_t& outLen)
{
    while (m_box.handled < m_box.size) {
        const uint64_t available = in.Size();
        const uint64_t room = out.FreeSize();
        if (available == 0) return kProcessNeedInput;
        if (room == 0) return kProcessOutputFull;

        const auto chunk =
            static_cast<unsigned>(std::min({available, room, m_box.size - m_box.handled, kMaxChunkSize}));
        if (!in.PopFrontInto(chunk, out)) {
            PARSER_LOG("Error! buffer underflow, CDashMp4Parser::transferBoxData");
            return kProcessFail;
        }
        m_box.handled += chunk;
        m_inputPos += chunk;
        outLen += chunk;
    }
    return kProcessOk;
}

void CDashMp4Parser::_FinishBox(const std::string& indexRange)
{
    const bool isMdat = m_box.type == kMdat;
    m_sampleAllowance = std::min(m_sampleAllowance + m_box.size, kMaxSampleAllowance);
    Restart();
    if (!isMdat) return;
    PARSER_LOG("mdat end");
    if (m_listener) m_listener->OnBoxEnd(indexRange, this, kMdat);
}

int CDashMp4Parser::_ProcessBoxData(const _SMp4Box& box, ByteSpan data)
{
    if (box.type != FourCC("moov") && box.type != FourCC("moof")) return kProcessOk;
    if (box.size > kMaxHeldSize ||
        !TryAllocating([&] { m_boxData.insert(m_boxData.end(), data.begin(), data.end()); })) {
        PARSER_LOG("Error No Memory, CDashMp4Parser::processBoxData, %d", static_cast<int>(box.size));
        return kProcessFail;
    }
    if (m_boxData.size() < box.size) return kProcessOk;

    int result = kProcessInvalidBox;
    if (!TryAllocating([&] { result = box.type == FourCC("moov") ? _ProcessMoovBox() : _ProcessMoofBox(); }))
        PARSER_LOG("no memory for the records of the box");
    m_boxData.clear();
    return result;
}

}  // namespace dashengine
