// The boxes whose contents are meant for the engine itself: 'emsg', 'prft', the brand of 'ftyp' and 'styp', and 'sidx'.
#include <algorithm>

#include "media/CDashMp4Parser.h"
#include "media/MediaLog.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashStrutil.h"

namespace dashengine {
namespace {

using Dashcommon::kMsPerSecond;
using Dashcommon::kUsPerSecond;
using Dashcommon::SaturateCast;
using Dashcommon::SaturatingAdd;

// NTP counts seconds from 1900 and the wall clock here from 1970; 25567 days of 86400 seconds lie
// between.
constexpr int64_t kNtpSecondsAt1970 = 2208988800;
constexpr unsigned kNtpFractionBits = 32;

// Three 32-bit words: the type bit with the size, the duration, and the SAP fields. The loop in
// ReadSidx has to consume exactly this much per reference.
constexpr size_t kSidxReferenceSize = 12;

// Segment entries pile up until media data comes, which a server may withhold for ever.
constexpr size_t kMaxSegmentEntries = 16;
// The count in a 'sidx' has 16 bits, so one box brings at most 65535 references and cannot pass
// this limit alone.
constexpr uint32_t kMaxKeptReferences = 1 << 16;

// Version 1 gives a time on the media timeline, where version 0 counts from the segment's start.
void ReadEmsgFields(BoxReader& r, int64_t segmentMediaTimeUs, Dashcommon::emsg_info_t& message)
{
    // The two texts stand before the numbers in version 0 and after them in version 1, and must be
    // read in the order of the box.
    const auto readTexts = [&] {
        message.schemeIdUri = r.CString();
        message.value = r.CString();
    };
    const bool isVersion1 = r.FullBoxHeader().version == 1;
    if (!isVersion1) readTexts();
    message.timeScale = r.U32();
    if (isVersion1) {
        const uint64_t time = r.U64();
        // Turns the segment's start into the event's own ticks, so the time scale has to be read
        // first. A start of 10 s at 1000 ticks per second is 10000, and a time of 12500 then gives
        // a delta of 2500.
        const uint64_t segmentStart = Dashcommon::RescaleUnsigned(
            SaturateCast<uint64_t>(segmentMediaTimeUs), message.timeScale, kUsPerSecond, Dashcommon::Rounding::Nearest);
        // std::min keeps the unsigned difference from wrapping: a time of 9000 against a start of
        // 10000 gives 0.
        message.presentationTimeDelta = SaturateCast<uint32_t>(time - std::min(time, segmentStart));
    } else {
        message.presentationTimeDelta = r.U32();
    }
    message.eventDuration = r.U32();
    message.id = r.U32();
    if (isVersion1) readTexts();
}

// The offset in the file of the byte after a 'sidx'.
int64_t SidxEnd(const std::string& indexRange, size_t sidxSize, bool isIndexSegment,
                const std::vector<SubSegment>& earlier)
{
    // The last byte of the range is inclusive, so "800-1199" gives 1200. Without a '-', rfind
    // answers npos, which wraps to 0 when 1 is added, and the whole text is taken as the number.
    if (!indexRange.empty()) {
        const std::string lastByte = indexRange.substr(indexRange.rfind('-') + 1);
        return SaturatingAdd(SaturateCast<int64_t>(Dashcommon::convNotEmptyDigitStringToUl64(lastByte)), 1);
    }
    return SaturatingAdd(isIndexSegment ? 0 : static_cast<int64_t>(sidxSize),
                         earlier.empty() ? 0 : earlier.back().m_size);
}

// The lists grow together, so that one index names the same subsegment in each of them and
// referenceCount equals their length.
void AppendReference(_SegmentEntry& entry, const SubSegment& reference, bool startsWithSap)
{
    entry.offsets.push_back(reference.m_offset);
    // The size comes from a 31-bit field, so the narrowing loses nothing.
    entry.sizes.push_back(static_cast<uint32_t>(reference.m_size));
    entry.durationsUs.push_back(reference.m_durationUs);
    entry.startsWithSap.push_back(startsWithSap);
    ++entry.referenceCount;
    entry.totalDurationUs += reference.m_durationUs;
}

}  // namespace

// Has to be called before an 'emsg' of the segment is parsed: the sum of both values is the start
// on the media timeline, while the event handler is given the first one alone.
void CDashMp4Parser::SetMediaSegmentStartTime(int64_t startUs, int64_t mediaTimeOffsetUs)
{
    m_mediaSegmentStartTime = startUs;
    m_mediaTimeOffsetUs = mediaTimeOffsetUs;
    PARSER_LOG("m_mediaSegmentStartTime: %" PRId64, m_mediaSegmentStartTime);
}

int CDashMp4Parser::_ProcessEmsgBox(const void* adaptationSet)
{
    m_emsgInfo.reset();
    PARSER_LOG("Emsg parsing start");
    BoxReader r = PayloadReader(m_boxData);
    ReadEmsgFields(r, SaturatingAdd(m_mediaSegmentStartTime, m_mediaTimeOffsetUs), m_emsgInfo);
    if (!r.Ok()) {
        PARSER_LOG("CDashMp4Parser::_ProcessEmsgBox, iter %p  > iterEnd %p",
                   static_cast<void*>(m_boxData.data() + r.Position()),
                   static_cast<void*>(m_boxData.data() + r.Size()));
        return kProcessFail;
    }

    const ByteSpan data = r.Rest();
    if (data.empty()) return kProcessOk;
    if (!TryAllocating([&] { m_emsgInfo.messageData.assign(data.begin(), data.end()); })) {
        PARSER_LOG("_ProcessEmsgBox, messageData malloc failed");
        return kProcessFail;
    }
    // The handler is lent a pointer to a member, whose contents the next 'emsg' resets.
    if (m_helperEvent) m_helperEvent->OnInbandEvent(&m_emsgInfo, adaptationSet, m_mediaSegmentStartTime);
    PARSER_LOG("Emsg parsing end");
    return kProcessOk;
}

int CDashMp4Parser::_ProcessPrftBox()
{
    PARSER_LOG("\tPrft parsing start");
    BoxReader r = PayloadReader(m_boxData);
    const uint8_t version = r.FullBoxHeader().version;
    const uint32_t trackId = r.U32();
    const int64_t ntpSeconds = r.U32();
    const int64_t ntpFraction = r.U32();
    const uint64_t mediaTime = version == 0 ? r.U32() : r.U64();
    if (!r.Ok()) {
        // The answer of _Underflow is dropped on purpose: a 'prft' that is too short is logged and
        // the parse goes on.
        _Underflow("readPRFT", r);
        return kProcessOk;
    }

    // The fraction counts units of 1/2^32 second: 0x80000000 * 1000 >> 32 is 500 ms. The product
    // stays below 2^42, so it fits in 64 bits.
    const int64_t wallClockMs =
        (ntpSeconds - kNtpSecondsAt1970) * kMsPerSecond + (ntpFraction * kMsPerSecond >> kNtpFractionBits);
    PARSER_LOG("Prft: ver[%d]track_id [%d]ntp_sec[%" PRId64 "]ntp_fractional[%" PRId64 "]m_wallClockTime[%" PRId64 "]",
               version, trackId, ntpSeconds, ntpFraction, wallClockMs);
    if (m_listener) m_listener->SetProducerReferenceTime(wallClockMs, mediaTime);
    return kProcessOk;
}

int CDashMp4Parser::_ProcessFtypStypBox()
{
    PARSER_LOG("\tftyp parsing start");
    const uint32_t majorBrand = PayloadReader(m_boxData).FourCC();
    if (majorBrand == FourCC("cmfc") || majorBrand == FourCC("cmf2")) {
        PARSER_LOG("!!!It is CMAF format!!!");
        if (m_listener) m_listener->SetCmafBrand(true);
    }
    return kProcessOk;
}

// Takes the whole box, header included, since its size enters the offsets. Nothing is recorded
// before all checks have passed, so a refused box leaves both `out` and the segment entries as
// they were.
int CDashMp4Parser::ReadSidx(const std::string& indexRange, ByteSpan box, bool isIndexSegment,
                             std::vector<SubSegment>& out)
{
    BoxReader r = PayloadReader(box);
    const uint8_t version = r.FullBoxHeader().version;
    const uint32_t referenceId = r.U32();
    const uint32_t timescale = r.U32();
    if (!r.Ok()) {
        PARSER_LOG("Error invalid sidx, size:%zu", box.size());
        return kProcessFail;
    }
    auto time = SaturateCast<int64_t>(version == 1 ? r.U64() : r.U32());
    const auto firstOffset = SaturateCast<int64_t>(version == 1 ? r.U64() : r.U32());
    r.U16();  // reserved
    const uint16_t count = r.U16();
    if (!r.Ok() || version > 1 || timescale == 0) {
        PARSER_LOG("Error  invalid sidx, version:%d, size:%zu", version, box.size());
        return kProcessFail;
    }
    // This one check covers all reads of the loop below, which tests nothing itself. Three
    // references need 36 bytes.
    if (!r.CanRead(count, kSidxReferenceSize)) {
        PARSER_LOG("Error invalid sidx, version:%d, ref count:%d, size:%zu", version, count, box.size());
        return kProcessFail;
    }

    // Durations are differences of scaled times, so that rounding does not add up.
    const auto timeUs = [&] { return Dashcommon::scaleLargeTimestamp(time, kUsPerSecond, timescale); };
    // SidxEnd looks at the last element of `out`, so it has to run before the loop appends. With
    // an end of 1200, a first offset of 0 and sizes 500 and 700, the subsegments start at 1200 and
    // 1700.
    int64_t offset = SaturatingAdd(firstOffset, SidxEnd(indexRange, box.size(), isIndexSegment, out));
    // A reference into the vector: nothing in the loop may add or clear segment entries.
    _SegmentEntry& entry = m_segmentEntries[_FindOrAddSegmentEntry(referenceId)];
    for (uint16_t i = 0; i < count; ++i) {
        r.SkipBits(1);  // reference_type
        const auto size = static_cast<int64_t>(r.Bits(31));
        // Taken before `time` advances. Three references of 1 tick at a timescale of 3, starting
        // from 0, thus add up to exactly 1000000 us.
        const int64_t startUs = timeUs();
        time = SaturatingAdd(time, r.U32());
        out.push_back({startUs, timeUs() - startUs, offset, size, false});
        AppendReference(entry, out.back(), r.Flag());
        r.SkipBits(31);  // SAP type and delta
        offset = SaturatingAdd(offset, size);
    }
    _LinkSegmentEntry(referenceId);
    return kProcessOk;
}

int CDashMp4Parser::_FindOrAddSegmentEntry(uint32_t referenceId)
{
    uint32_t keptReferences = 0;
    for (const _SegmentEntry& entry : m_segmentEntries) keptReferences += entry.referenceCount;
    // Checked before the search, so the entry of this very id may go too and is then made anew.
    // Indexes answered earlier are void after the clearing.
    if (m_segmentEntries.size() > kMaxSegmentEntries || keptReferences > kMaxKeptReferences) ClearSegmentEntries();

    // A further 'sidx' with the same id extends the entry it finds.
    const int index = FindIndex(m_segmentEntries, [&](const auto& entry) { return entry.referenceId == referenceId; });
    if (index != kNoIndex) return index;
    m_segmentEntries.emplace_back().referenceId = referenceId;
    return static_cast<int>(m_segmentEntries.size()) - 1;
}

// A track and its segment entry find each other when the later of the two is read.
void CDashMp4Parser::_LinkSegmentEntry(uint32_t trackId)
{
    const int entry = FindIndex(m_segmentEntries, [&](const auto& other) { return other.referenceId == trackId; });
    const _STrackInfo* track =
        ElementAt(m_tracks, FindIndex(m_tracks, [&](const auto& other) { return other.trackId == trackId; }));
    // Whichever half is missing, ReadSidx or _ReadHdlr calls again once it has been read.
    if (entry == kNoIndex || !track) return;

    if (track->handlerType == kVideoHandler) m_indexes[StreamType::Video].segmentEntry = entry;
    if (track->handlerType == kAudioHandler || track->handlerType == FourCC("m1a "))
        m_indexes[StreamType::Audio].segmentEntry = entry;
}

// The list and the indexes into it must be reset together, or a stream would keep an index into
// entries that are gone.
void CDashMp4Parser::ClearSegmentEntries()
{
    m_segmentEntries.clear();
    for (TrackIndexes& indexes : m_indexes) indexes.segmentEntry = kNoIndex;
}

}  // namespace dashengine
