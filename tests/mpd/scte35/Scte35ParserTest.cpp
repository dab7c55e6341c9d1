// SCTE-35 messages in both forms, from the text to the ad signal.
#include "mpd/scte35/Scte35Parser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/Mp4Builder.h"
#include "support/Platform.h"

using namespace scte35parser;

namespace {

using testsupport::Base64;
using testsupport::FromHex;

// The command begins with its type. The CRC is wrong throughout.
std::string Section(const std::string& commandHex, const std::string& adjustmentHex = "0000000000",
                    const std::string& descriptorsHex = "0000")
{
    const std::string command = FromHex(commandHex);
    // The command length leaves out the type byte, hence the minus one: kTimedInsert is 21 bytes
    // with its type, so its length byte is 20.
    const std::string body = FromHex("00" + adjustmentHex + "00fff0") + static_cast<char>(command.size() - 1) +
                             command + FromHex(descriptorsHex + "deadbeef");
    // The length counts what follows it, CRC included: 37 for kTimedInsert, which makes a section
    // of 40 bytes. It is written as one byte, so a body must stay below 256.
    return FromHex("fc30") + static_cast<char>(body.size()) + body;
}

std::string Describe(bool accepted, const _ADInfo& ad)
{
    if (!accepted) return "refused";
    std::ostringstream text;
    text << "id " << ad.splice_event_id << " cancel " << int{ad.cancel_indicator} << " type " << ad.type << " flags "
         << ad.flags << " time " << ad.time_ms << " duration " << ad.duration_ms;
    return text.str();
}

std::string FromBase64(const std::string& text)
{
    _ADInfo ad;
    // Describe takes ad by reference, so it reads the parsed fields even if that argument is
    // evaluated before the call that fills them.
    return Describe(scte35parser_binary_scte35(&ad, text), ad);
}

std::string FromXml(const std::string& text)
{
    _ADInfo ad;
    return Describe(scte35parser_xml_scte35(&ad, text), ad);
}

// Flag byte ef sets out of network, whole program and duration. Times count at 90 kHz: 0dbba0 is
// 900000 ticks or 10000 ms, and 2932e0 is 2700000 ticks or 30000 ms.
const char kTimedInsert[] = "05 00000005 7f ef fe000dbba0 fe002932e0 00010203";
// Type 1 is a splice out of the network and type 2 one back into it; flags add 1 for a time, 2 for
// a duration and 4 for an immediate splice.
const char kTimedInsertSignal[] = "id 5 cancel 0 type 1 flags 3 time 10000 duration 30000";
// Byte af clears the whole-program bit, so a count of 2 and the components follow: tag 1 with a
// time, tag 2 with 7f for none.
const char kComponentInsert[] = "05 00000006 7f af 02 01fe000dbba0 027f fe002932e0 00010203";
// Three events: the first is cancelled and ends after its ff, the second splices the whole program
// and has a break duration, the third lists one component and has none.
const char kSchedule[] =
    "04 03  00000001ff  000000027f ff 00000064 fe002932e0 00010203  000000037f 1f 01 0700000064 00010203";

TEST(Scte35Binary, ReducesSpliceInserts)
{
    // An adjustment of 01 00000000 is 2^32 ticks: with 900000 added and divided by 90 it gives
    // 47731858, the fraction dropped. One of 01 ffffffff is 2^33 - 1, so the sum wraps at 33 bits
    // to 899999, which gives 9999. The times of single components are not reported.
    const std::pair<std::string, const char*> cases[] = {
        {Section(kTimedInsert), kTimedInsertSignal},
        {Section(kTimedInsert, "0000000000", "0003 010203 ffff"), kTimedInsertSignal},  // Descriptors and stuffing.
        {Section(kTimedInsert, "0100000000"), "id 5 cancel 0 type 1 flags 3 time 47731858 duration 30000"},
        {Section(kTimedInsert, "01ffffffff"), "id 5 cancel 0 type 1 flags 3 time 9999 duration 30000"},  // Wraps.
        {Section("05 fffffffe 7f 4f ffffffffff 00010203"),
         "id 4294967294 cancel 0 type 2 flags 1 time 95443717 duration 0"},
        {Section("05 00000005 7f ff fe002932e0 00010203"), "id 5 cancel 0 type 1 flags 6 time 0 duration 30000"},
        {Section("05 00000005 7f cf 7f 00010203"), "id 5 cancel 0 type 1 flags 0 time 0 duration 0"},
        {Section("05 00000009 ff"), "id 9 cancel 1 type 0 flags 0 time 0 duration 0"},
        {Section(kComponentInsert), "id 6 cancel 0 type 1 flags 2 time 0 duration 30000"},
        {Section(kTimedInsert, "8000000000"), "refused"},               // Encrypted.
        {Section(kTimedInsert, "0000000000", "0001"), "refused"},       // The descriptors reach into the CRC.
        {Section(kTimedInsert, "0000000000", "ffff 0102"), "refused"},  // Or far beyond it.
    };
    for (const auto& [section, signal] : cases) EXPECT_EQ(FromBase64(Base64(section)), signal) << Base64(section);
}

TEST(Scte35Binary, IgnoresIndentationAndLineBreaks)
{
    EXPECT_EQ(FromBase64("\n   " + Base64(Section(kTimedInsert)).insert(20, "\r\n\t") + "\n"), kTimedInsertSignal);
}

TEST(Scte35Binary, OtherCommandsAreWalkedButGiveNoSignal)
{
    for (const char* command : {"00", "07", "06 fe000dbba0", "ff 43554549ffff", "33 ffff", kSchedule}) {
        _SpliceInfo info;
        EXPECT_TRUE(scte35parser_binary_spliceinfo(&info, Base64(Section(command)))) << command;
        EXPECT_EQ(FromBase64(Base64(Section(command))), "refused") << command;
    }
}

TEST(Scte35Binary, RefusesEveryTruncationEvenWhenTheLengthsLie)
{
    constexpr size_t kSectionLengthAt = 2, kCommandLengthAt = 12;
    for (const char* command : {kTimedInsert, kComponentInsert, kSchedule, "06 fe000dbba0"}) {
        const std::string honest = Section(command);
        std::string lying = honest;
        // Zero lengths promise nothing, so comparing them with the bytes at hand cannot expose the
        // cut; the reads of the fields have to.
        lying[kSectionLengthAt] = lying[kCommandLengthAt] = 0;
        for (size_t size = 0; size < honest.size(); ++size) {
            _SpliceInfo info;
            EXPECT_FALSE(scte35parser_binary_spliceinfo(&info, Base64(honest.substr(0, size)))) << command << size;
            EXPECT_FALSE(scte35parser_binary_spliceinfo(&info, Base64(lying.substr(0, size)))) << command << size;
        }
    }
}

TEST(Scte35Binary, AnInsertThatEndsBeforeAComponentFailsAtTheTrailer)
{
    constexpr size_t kSectionLengthAt = 2, kCommandLengthAt = 12, kCommandAt = 14;
    // Seven bytes come before the components: four of event id, the cancel byte, the flag byte and
    // the count. The sizes tried are thus 21, where the first component is due, and 27, where the
    // second is.
    constexpr size_t kComponentsAt = kCommandAt + 7, kComponentBytes = 6;
    std::string section = Section(kComponentInsert);
    section[kSectionLengthAt] = section[kCommandLengthAt] = 0;
    for (const size_t size : {kComponentsAt, kComponentsAt + kComponentBytes}) {
        testsupport::LogCapture log;
        _SpliceInfo info;
        EXPECT_FALSE(scte35parser_binary_spliceinfo(&info, Base64(section.substr(0, size)))) << size;
        EXPECT_TRUE(info.events.empty()) << size;
        EXPECT_EQ(log.Count("[SCTE35] sctebuffer can not contain enough data residualSize 0 scteSize " +
                            std::to_string(size) + " "),
                  1u)
            << size;
        EXPECT_FALSE(log.Contains("splice insert can not contain enough data")) << size;
    }
}

TEST(Scte35Binary, AScheduleCutShortIsReportedAsOneWhereverItEnds)
{
    // Lengths that lie let the walk reach the command however short the section is.
    constexpr size_t kSectionLengthAt = 2, kCommandLengthAt = 12, kCommandAt = 14;
    std::string section = Section(kSchedule);
    // Read before the length is zeroed below: 14 + 41 gives 55, the first offset past the command.
    const size_t commandEnd = kCommandAt + static_cast<uint8_t>(section[kCommandLengthAt]);
    section[kSectionLengthAt] = section[kCommandLengthAt] = 0;
    for (size_t size = kCommandAt; size < commandEnd; ++size) {
        testsupport::LogCapture log;
        _SpliceInfo info;
        EXPECT_FALSE(scte35parser_binary_spliceinfo(&info, Base64(section.substr(0, size)))) << size;
        EXPECT_EQ(log.Count("[SCTE35] splice schedule can not contain enough data"), 1u) << size;
        // A cut inside the break duration has to be reported by the schedule alone, not a second
        // time by the duration.
        EXPECT_FALSE(log.Contains("break duration can not")) << size;
    }
}

TEST(Scte35Xml, ReadsTheSameUnderEverySpellingOfTheNames)
{
    const std::pair<std::string, std::string> spellings[] = {
        {"", ""}, {"scte35:", ""}, {"x:", " xmlns:x='http://www.scte.org/schemas/35/2016'"}};
    for (const auto& [p, declaration] : spellings) {
        // The adjustment is added before the division: (180000 + 90000) / 90 is 3000 ms.
        EXPECT_EQ(
            FromXml("<" + p + "SpliceInfoSection ptsAdjustment='90000'" + declaration + ">" + "<" + p +
                    "SpliceInsert spliceEventId='7' outOfNetworkIndicator='true'>" + "<" + p + "Program><" + p +
                    "SpliceTime ptsTime='180000'/></" + p + "Program>" + "<" + p + "BreakDuration duration='900000'/>" +
                    "</" + p + "SpliceInsert></" + p + "SpliceInfoSection>"),
            "id 7 cancel 0 type 1 flags 3 time 3000 duration 10000");
    }
}

TEST(Scte35Xml, ReducesExactlyOneSpliceInsert)
{
    // An immediate splice drops its ptsTime, a component's time is not taken, and an empty
    // BreakDuration still sets flag 2 with a duration of 0. A missing outOfNetworkIndicator gives
    // type 2.
    const std::pair<std::string, const char*> cases[] = {
        {"<SpliceInsert spliceEventId='1' spliceImmediateFlag='true'><Program><SpliceTime ptsTime='900'/></Program>"
         "</SpliceInsert>",
         "id 1 cancel 0 type 2 flags 4 time 0 duration 0"},
        {"<SpliceInsert><Component><SpliceTime ptsTime='900'/></Component><BreakDuration/></SpliceInsert>",
         "id 0 cancel 0 type 2 flags 2 time 0 duration 0"},
        {"<SpliceInsert spliceEventId='3' spliceEventCancelIndicator='true'/>",
         "id 3 cancel 1 type 0 flags 0 time 0 duration 0"},
        {"<SpliceInsert/><SpliceInsert/>", "refused"},
        {"<TimeSignal><SpliceTime ptsTime='900'/></TimeSignal>", "refused"},
        {"<SpliceSchedule><Event><Program utcSpliceTime='1'/><Component/><BreakDuration/></Event></SpliceSchedule>",
         "refused"},
    };
    for (const auto& [commands, signal] : cases)
        EXPECT_EQ(FromXml("<SpliceInfoSection>" + commands + "</SpliceInfoSection>"), signal) << commands;

    // A splice insert alone is not enough: the root must be a SpliceInfoSection, and it must be
    // closed.
    EXPECT_EQ(FromXml("<Signal><SpliceInsert/></Signal>"), "refused");
    EXPECT_EQ(FromXml("<SpliceInfoSection><SpliceInsert/>"), "refused");
}

}  // namespace
