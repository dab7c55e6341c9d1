// The binary form of splice information, the splice_info_section. Only splice_insert is kept; the other commands are
// walked for the log and to find where they end.
#include "mpd/scte35/Scte35Parser.h"
#include "util/BoxReader.h"
#include "util/DashDrmUtil.h"
#include "util/DashLog.h"
#include "util/DashParserUtil.h"

using Dashcommon::BoxReader;

// Leaves the calling function with false, and a log line that ends in the bytes left, unless `bytes` more are there.
#define NEED_BYTES(reader, bytes, message)       \
    do {                                         \
        if (Residual(reader) < (bytes)) {        \
            DASH_LOG(message, Residual(reader)); \
            return false;                        \
        }                                        \
    } while (false)

// NEED_BYTES passes the bytes left as the one format argument, so its messages need exactly one
// %d.
#define SCHEDULE_CUT_SHORT "[SCTE35] splice schedule can not contain enough data size %d"

namespace scte35parser {
namespace {

enum Command : uint8_t {
    kSpliceNull = 0x00,
    kSpliceSchedule = 0x04,
    kSpliceInsert = 0x05,
    kTimeSignal = 0x06,
    kBandwidthReservation = 0x07,
    kPrivateCommand = 0xFF,
};

// An 8-bit table id, 4 bits that are skipped and the 12-bit section length make 24 bits.
constexpr int kSectionPrefixBytes = 3;
// What ReadHeader takes after the prefix: 8 bits of version, 1 + 6 + 33 up to the end of
// pts_adjustment, 8 of cw_index, 12 of tier, 12 of command length and 8 of command type, 88 bits
// in all.
constexpr int kSectionHeaderBytes = 11;
// A 32-bit event id, the cancel flag and 7 reserved bits.
constexpr int kEventHeaderBytes = 5;
constexpr int kUtcTimeBytes = 4;
constexpr int kAvailBytes = 4;
constexpr int kCrcBytes = 4;
constexpr unsigned kTicksBits = 33;
constexpr int kTicksBytes = 5;  // With the flag and the reserved bits before them.

// `length` is the size in bytes that the section declares for its command. It must fit in what is
// left, and it tells how far to skip a command that is not walked.
struct CommandHeader {
    int length = 0;
    uint8_t type = kSpliceNull;
};

// The flags that decide which fields follow in an event. They steer the reading and are not stored
// in the event.
struct SpliceMode {
    bool program = false;
    bool hasDuration = false;
};

// Signed, so that it compares with the int sizes without a conversion to unsigned, and suits the
// %d of the log lines.
int Residual(const BoxReader& r)
{
    return static_cast<int>(r.Remaining());
}

// Takes kEventHeaderBytes without a check of its own, so the caller has to make sure of them.
void ReadEventHeader(_SpliceEvent* event, BoxReader& r)
{
    event->splice_event_id = r.U32();
    event->splice_event_cancel_indicator = r.Flag();
    r.SkipBits(7);
    DASH_LOG("[SCTE35] splice_event_id %d splice_event_cancel_indicator %d ", event->splice_event_id,
             event->splice_event_cancel_indicator);
}

// Takes exactly one byte, four flags and four skipped bits, which the caller must have checked
// for.
SpliceMode ReadSpliceMode(_SpliceEvent* event, Command command, BoxReader& r)
{
    SpliceMode mode;
    event->out_of_network_indicator = r.Flag();
    mode.program = r.Flag();
    mode.hasDuration = r.Flag();
    // The flag is read on the left of the && so that its bit is consumed for a schedule too. With
    // the operands swapped, the reader would be one bit behind from here on.
    event->splice_immediate_flag = r.Flag() && command == kSpliceInsert;  // A reserved bit in a schedule.
    r.SkipBits(4);
    DASH_LOG("[SCTE35] out_of_network_indicator %d program_splice_flag %d duration_flag %d splice_immediate_flag %d",
             event->out_of_network_indicator, mode.program, mode.hasDuration, event->splice_immediate_flag);
    return mode;
}

void ReadAvail(BoxReader& r)
{
    // Read into variables first, because the order in which function arguments are evaluated is
    // not fixed, and these reads must happen in stream order.
    const int uniqueProgramId = r.U16();
    const int availNum = r.U8();
    const int availsExpected = r.U8();
    DASH_LOG("[SCTE35] unique_program_id %d avail_num %d avail_expected %d ", uniqueProgramId, availNum,
             availsExpected);
}

// Takes one byte without a time and five with one. On success the reader is at a byte boundary
// either way.
bool scte35parser_binary_splice_time(_SpliceEvent* event, BoxReader& r)
{
    NEED_BYTES(r, 1, "[SCTE35] splice time can not contain enough data size %d");
    const bool timeSpecified = r.Flag();
    // With a time, 1 + 6 + 33 bits fill five bytes. Without one, 1 + 7 bits fill a single byte.
    r.SkipBits(timeSpecified ? 6 : 7);
    if (timeSpecified) {
        // The top bit of the 33 is the last bit of the byte already checked, so the other 32 need
        // four more bytes.
        NEED_BYTES(r, kTicksBytes - 1, "[SCTE35] splice time can not contain enough data residualSize %d");
        event->pts_time = r.Bits(kTicksBits);
        // The flag tells a time of 0 from no time at all.
        event->flags |= _SpliceEvent::kHasPtsTime;
    }
    DASH_LOG("[SCTE35] time_specified_flag %d pts_time %" PRIu64, timeSpecified, event->pts_time);
    return true;
}

bool scte35parser_binary_break_duration(_SpliceEvent* event, BoxReader& r)
{
    NEED_BYTES(r, kTicksBytes, "[SCTE35] splice break duration can not contain enough data size %d");
    // auto_return goes to the log only, but its bit has to be read to reach the duration.
    const bool autoReturn = r.Flag();
    r.SkipBits(6);
    event->break_duration = r.Bits(kTicksBits);
    event->flags |= _SpliceEvent::kHasBreakDuration;
    DASH_LOG("[SCTE35] auto_return %d duration %" PRIu64, autoReturn, event->break_duration);
    return true;
}

// Three outcomes, because the caller answers false for CutShort, true without an event for RanOut,
// and reads on after Read.
enum class Components { Read, CutShort, RanOut };

// The bytes may end inside a component, which fails the command, or before one, which ends the command as if it held
// nothing more: the section then fails at its trailer, like any section that ends too soon.
Components SkipInsertComponents(bool immediate, BoxReader& r)
{
    if (Residual(r) < 1) {
        DASH_LOG("[SCTE35] splice insert can not contain enough data, residualSize %d ", Residual(r));
        return Components::CutShort;
    }
    const int count = r.U8();
    DASH_LOG("[SCTE35] component_count %d, not support ", count);
    for (int i = 0; i < count; ++i) {
        // With a count of 2 and bytes for one component, the second round ends here.
        if (Residual(r) < 1) return Components::RanOut;
        const int tag = r.U8();
        DASH_LOG("[SCTE35] component_tag %d ", tag);
        // The times of single components are not kept. They are read only because their length,
        // one or five bytes, has to be known to find the next tag.
        _SpliceEvent scratch;
        if (!immediate && !scte35parser_binary_splice_time(&scratch, r)) return Components::CutShort;
    }
    return Components::Read;
}

// The event is built in a local and added as the last step, so a command that ends early leaves no
// half-read event behind. A program splice with both a time and a duration takes 5 + 1 + 5 + 5 + 4
// = 20 bytes.
bool scte35parser_binary_splice_insert(_SpliceInfo* info, BoxReader& r)
{
    _SpliceEvent event;
    NEED_BYTES(r, kEventHeaderBytes, "[SCTE35] splice insert can not contain enough data size %d");
    ReadEventHeader(&event, r);

    // A cancellation ends after the event header. It is still added to the list, with its id and
    // the cancel indicator.
    if (!event.splice_event_cancel_indicator) {
        NEED_BYTES(r, 1, "[SCTE35] splice insert can not contain enough data, residualSize %d");
        const SpliceMode mode = ReadSpliceMode(&event, kSpliceInsert, r);
        const bool immediate = event.splice_immediate_flag;
        // An immediate splice carries no time, so looking for one would consume the bytes of the
        // next field.
        if (mode.program && !immediate && !scte35parser_binary_splice_time(&event, r)) return false;
        if (!mode.program) {
            const Components components = SkipInsertComponents(immediate, r);
            if (components == Components::CutShort) return false;
            if (components == Components::RanOut) return true;
        }
        if (mode.hasDuration && !scte35parser_binary_break_duration(&event, r)) return false;
        NEED_BYTES(r, kAvailBytes, "[SCTE35] splice insert can not contain enough data, residualSize %d");
        ReadAvail(r);
    }
    info->events.push_back(event);
    return true;
}

bool SkipScheduledComponents(BoxReader& r)
{
    constexpr int kComponentBytes = 1 + kUtcTimeBytes;
    NEED_BYTES(r, 1, SCHEDULE_CUT_SHORT);
    const int count = r.U8();
    DASH_LOG("[SCTE35] component_count %d , not supported", count);
    // Components of a schedule have a fixed size, so one check covers them all: three need 15
    // bytes, and the largest count, 255, needs 1275. Those of an insert vary and are checked one
    // at a time.
    NEED_BYTES(r, count * kComponentBytes, SCHEDULE_CUT_SHORT);
    for (int i = 0; i < count; ++i) {
        const int tag = r.U8();
        const uint32_t utcSpliceTime = r.U32();
        DASH_LOG("[SCTE35] component_tag %d utc_splice_time %d ", tag, utcSpliceTime);
    }
    return true;
}

// Nothing of the event outlives the call. The walk serves the log and leaves the reader at the
// next event.
bool SkipScheduledEvent(BoxReader& r)
{
    _SpliceEvent scratch;
    NEED_BYTES(r, kEventHeaderBytes, SCHEDULE_CUT_SHORT);
    ReadEventHeader(&scratch, r);
    if (scratch.splice_event_cancel_indicator) return true;

    NEED_BYTES(r, 1, SCHEDULE_CUT_SHORT);
    const SpliceMode mode = ReadSpliceMode(&scratch, kSpliceSchedule, r);
    if (mode.program) {
        NEED_BYTES(r, kUtcTimeBytes, SCHEDULE_CUT_SHORT);
        // The field here holds a 32-bit UTC time and not 33-bit ticks, which is why a different
        // flag is set from the one for a splice time.
        scratch.pts_time = r.U32();
        scratch.flags |= _SpliceEvent::kHasUtcSpliceTime;
    } else if (!SkipScheduledComponents(r)) {
        return false;
    }
    if (mode.hasDuration) {
        // Checked here, so that a schedule cut short is reported as one whatever part of it is missing.
        NEED_BYTES(r, kTicksBytes, SCHEDULE_CUT_SHORT);
        // The result can be ignored, as too few bytes is its only failure and those were checked
        // just above.
        scte35parser_binary_break_duration(&scratch, r);
    }
    NEED_BYTES(r, kAvailBytes, SCHEDULE_CUT_SHORT);
    ReadAvail(r);
    return true;
}

// A count of 0 is a valid, empty schedule. The first event that is cut short fails the whole
// command.
bool scte35parser_binary_splice_schedule(BoxReader& r)
{
    NEED_BYTES(r, 1, SCHEDULE_CUT_SHORT);
    for (int events = r.U8(); events > 0; --events)
        if (!SkipScheduledEvent(r)) return false;
    return true;
}

void scte35parser_binary_null()
{
    DASH_LOG("[SCTE35] receive splice null");
}

void scte35parser_binary_bandwidth()
{
    DASH_LOG("[SCTE35] receive splice bandwidth_reservation");
}

// Consumes nothing. ReadCommand skips the body afterwards.
void scte35parser_binary_private_command()
{
    DASH_LOG("[SCTE35] receive splice private_command");
}

// Fills `command` for ReadCommand and leaves the reader at the first byte of the command. `info`
// gets its pts_adjustment here, and keeps it even if a later step fails.
bool ReadHeader(_SpliceInfo* info, CommandHeader& command, BoxReader& r, int scteSize)
{
    if (Residual(r) < kSectionPrefixBytes) {
        DASH_LOG("[SCTE35] sctebuffer can not contain enough data residualSize %d scteSize %d ", Residual(r), scteSize);
        return false;
    }
    const int tableId = r.U8();
    r.SkipBits(4);
    const auto sectionLength = static_cast<int>(r.Bits(12));
    // Both sizes are counted from behind the prefix. A declared length of 17 needs a buffer of at
    // least 20 bytes.
    if (sectionLength > Residual(r) || Residual(r) < kSectionHeaderBytes) {
        DASH_LOG("[SCTE35] sctebuffer can not contain enough data section_length %d residualSize %d scteSize %d ",
                 sectionLength, Residual(r), scteSize);
        return false;
    }
    const int protocolVersion = r.U8();
    const bool encrypted = r.Flag();
    if (encrypted) {
        DASH_LOG("[SCTE35] scte35parser_binary_spliceinfo doesn't support encrypted case!!!!! ");
        return false;
    }
    // With the encryption flag before them and the 33 bits after, these six fill five bytes, so
    // cw_index starts on a byte boundary.
    r.SkipBits(6);
    info->pts_adjustment = r.Bits(kTicksBits);
    const int cwIndex = r.U8();
    const auto tier = static_cast<int>(r.Bits(12));
    command.length = static_cast<int>(r.Bits(12));
    command.type = r.U8();
    DASH_LOG("[SCTE35] table_id %d section_length %d protocol_version %d encrypted_packet %d pts_adjustment %" PRIu64
             " cw_index %d tier %d splice_command_length %d splice_command_type %d",
             tableId, sectionLength, protocolVersion, encrypted, info->pts_adjustment, cwIndex, tier, command.length,
             command.type);
    return true;
}

bool ReadCommand(_SpliceInfo* info, const CommandHeader& command, BoxReader& r, int scteSize)
{
    // Also what keeps the Skip below within the buffer.
    if (command.length > Residual(r)) {
        DASH_LOG(
            "[SCTE35] sctebuffer can not contain enough data splice_command_length %d residualSize %d scteSize %d ",
            command.length, Residual(r), scteSize);
        return false;
    }
    // Takes the time of a time_signal, which is read to get past it and then dropped.
    _SpliceEvent scratch;
    switch (command.type) {
    case kSpliceNull:
        scte35parser_binary_null();
        return true;
    case kSpliceSchedule:
        return scte35parser_binary_splice_schedule(r);
    case kSpliceInsert:
        return scte35parser_binary_splice_insert(info, r);
    case kTimeSignal:
        return scte35parser_binary_splice_time(&scratch, r);
    case kBandwidthReservation:
        scte35parser_binary_bandwidth();
        return true;
    case kPrivateCommand:
        scte35parser_binary_private_command();
        // A private command is passed over by its declared length, like a command of unknown type.
        [[fallthrough]];
    default:
        r.Skip(static_cast<size_t>(command.length));
        return true;
    }
}

// The descriptors, which are not interpreted, any stuffing, and the CRC.
bool ReadTrailer(BoxReader& r, int scteSize)
{
    if (Residual(r) < 2) {
        DASH_LOG("[SCTE35] sctebuffer can not contain enough data residualSize %d scteSize %d ", Residual(r), scteSize);
        return false;
    }
    const int loopLength = r.U16();
    // Both the descriptors and the CRC must be there. Because of this check, the subtraction in
    // the Skip below cannot go under zero.
    if (Residual(r) < loopLength + kCrcBytes) {
        DASH_LOG("[SCTE35] sctebuffer can not contain enough data residualSize %d scteSize %d needed_size %d",
                 Residual(r), scteSize, loopLength + kCrcBytes);
        return false;
    }
    // Goes straight to the last four bytes, past descriptors and stuffing together. With a loop
    // length of 10 and 16 bytes left, 12 are skipped: the descriptors and 2 bytes of stuffing.
    r.Skip(r.Remaining() - kCrcBytes);
    const uint32_t crc = r.U32();
    DASH_LOG("[SCTE35] num_crc32 %d residualSize %d loop_length %d ", crc, Residual(r), loopLength);
    return true;
}

}  // namespace

bool scte35parser_binary_spliceinfo(_SpliceInfo* info, const std::string& base64)
{
    // Held in a local, as the reader is given a pointer to its bytes. White space, which XML text
    // may contain through line breaks, is taken out before the decoding.
    const std::string section = Dashcommon::Base64Decode(Dashcommon::WithoutWhiteSpace(base64));
    BoxReader r(section.data(), section.size());
    const int scteSize = Residual(r);
    DASH_LOG("[SCTE35] scteSize %d", scteSize);

    CommandHeader command;
    // The three steps share one reader, each starting where the one before stopped, so their order
    // is fixed and the first failure ends the chain. On false, `info` may already be partly
    // filled.
    return ReadHeader(info, command, r, scteSize) && ReadCommand(info, command, r, scteSize) &&
           ReadTrailer(r, scteSize);
}

// `out` is not touched unless the whole section, trailer included, was read. The partly filled
// `info` of a failed section is discarded here.
bool scte35parser_binary_scte35(_ADInfo* out, const std::string& base64)
{
    _SpliceInfo info;
    return scte35parser_binary_spliceinfo(&info, base64) && scte35parser_getADInfo_from_spliceinfo(out, &info);
}

}  // namespace scte35parser
