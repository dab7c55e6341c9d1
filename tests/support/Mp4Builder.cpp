/*
 * Nests Box and FullBox calls to assemble an initialisation segment, media fragments and single
 * side boxes as byte strings. InitSegment puts a Trak and a matching Trex into one moov; Fragment
 * leaves out sample durations, which a reader then takes from that trex. No state links the two,
 * so the caller must give both the same track id.
 */
#include "support/Mp4Builder.h"

namespace testsupport {
namespace {

// Counts, sizes and offsets go into 32-bit fields, so a value of 4 GiB or more would lose its
// upper bits.
std::string Count(size_t count)
{
    return U32(static_cast<uint32_t>(count));
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
}

}  // namespace

std::string VideoSampleEntry(std::string_view type, const std::string& children)
{
    return Box(type, Zeros(6) + U16(1) + Zeros(70) + children);
}

std::string AudioSampleEntry(std::string_view type, const std::string& children, uint16_t channels, uint16_t sampleRate)
{
    return Box(type,
               Zeros(6) + U16(1) + Zeros(8) + U16(channels) + U16(16) + Zeros(4) + U16(sampleRate) + U16(0) + children);
}

std::string Trak(const TrackSpec& track)
{
    const std::string tkhd = FullBox("tkhd", 0, 3, Zeros(8) + U32(track.id) + Zeros(68));
    // Version 0 has 32-bit times, which puts the timescale 12 bytes into the payload: 4 of version
    // and flags, then 8 of zeros.
    const std::string mdhd = FullBox("mdhd", 0, 0, Zeros(8) + U32(track.timescale) + Zeros(8));
    const std::string hdlr = FullBox("hdlr", 0, 0, Zeros(4) + track.handler + Zeros(13));
    const std::string stsd = FullBox("stsd", 0, 0, Count(track.sampleEntries.size()) + Join(track.sampleEntries));
    return Box("trak", tkhd + Box("mdia", mdhd + hdlr + Box("minf", Box("stbl", stsd + track.stblExtra))));
}

std::string Trex(const TrackSpec& track)
{
    return FullBox("trex", 0, 0, U32(track.id) + U32(1) + U32(track.defaultSampleDuration) + Zeros(8));
}

std::string InitSegment(const TrackSpec& track, const std::string& moovExtra)
{
    const std::string mvhd = FullBox("mvhd", 0, 0, Zeros(8) + U32(1000) + Zeros(84));
    return Box("ftyp", "iso6" + U32(0) + "iso6") +
           Box("moov", mvhd + Trak(track) + Box("mvex", Trex(track)) + moovExtra);
}

std::string Fragment(const FragmentSpec& fragment)
{
    std::string sizes;
    for (const std::string& sample : fragment.samples) sizes += Count(sample.size());

    const auto moof = [&](size_t dataOffset) {
        const std::string tfhd =
            FullBox("tfhd", 0, 0x20002, U32(fragment.trackId) + U32(fragment.sampleDescriptionIndex));
        const std::string tfdt = FullBox("tfdt", 1, 0, U64(fragment.decodeTime));
        const std::string trun = FullBox("trun", 0, 0x201, Count(fragment.samples.size()) + Count(dataOffset) + sizes);
        return Box("moof", FullBox("mfhd", 0, 0, U32(1)) + Box("traf", tfhd + tfdt + trun + fragment.trafExtra) +
                               fragment.moofExtra);
    };
    // The trun's offset runs from the start of the moof to the first sample, so it depends on the
    // size of the box around it. The first pass only measures, since the offset's value does not
    // change its width. For the default spec the moof takes 100 bytes and the mdat header 8, so
    // the second pass writes 108.
    return moof(moof(0).size() + 8) + Box("mdat", Join(fragment.samples));
}

std::string Pssh(const std::string& systemId, const std::string& data, const std::vector<std::string>& keyIds)
{
    // Version 0 has no key id list, not even a count of zero, so the count appears only together
    // with version 1.
    const std::string keys = keyIds.empty() ? "" : Count(keyIds.size()) + Join(keyIds);
    return FullBox("pssh", keyIds.empty() ? 0 : 1, 0, systemId + keys + Count(data.size()) + data);
}

std::string Base64(const std::string& bytes)
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string padded = bytes + Zeros(2);
    std::string text;
    for (size_t offset = 0; offset < bytes.size(); offset += 3) {
        const uint64_t group = ReadField(padded, offset, 3);
        // A group with n real bytes yields n + 1 characters, then '='. The single byte 0x4D,
        // padded to 0x4D0000, gives "TQ==".
        for (size_t i = 0; i < 4; ++i) text += offset + i <= bytes.size() ? kAlphabet[group >> (18 - 6 * i) & 63] : '=';
    }
    return text;
}

std::string Emsg(const EmsgSpec& message)
{
    const std::string texts = message.scheme + '\0' + message.value + '\0';
    const std::string time = message.version == 1 ? U64(message.time) : U32(static_cast<uint32_t>(message.time));
    const std::string numbers = U32(message.timescale) + time + U32(message.duration) + U32(message.id);
    // The version decides the order: texts before the numbers in version 0, after them in version
    // 1.
    return FullBox("emsg", message.version, 0,
                   (message.version == 1 ? numbers + texts : texts + numbers) + message.data);
}

std::string Prft(int64_t wallClockSec, uint64_t mediaTime)
{
    constexpr int64_t kNtpSecondsAt1970 = 2208988800;
    const auto ntpSeconds = static_cast<uint32_t>(wallClockSec + kNtpSecondsAt1970);
    return FullBox("prft", 1, 0, U32(1) + U32(ntpSeconds) + U32(0) + U64(mediaTime));
}

std::string Sidx(uint32_t timescale, const std::vector<SidxReference>& references, uint32_t earliestTime)
{
    // The last field is 16 reserved bits and a 16-bit count written as one number, which holds for
    // up to 65535 references.
    std::string payload = U32(1) + U32(timescale) + U32(earliestTime) + U32(0) + Count(references.size());
    for (const SidxReference& reference : references)
        payload += U32(reference.size) + U32(reference.duration) + U32(0x90000000);
    return FullBox("sidx", 0, 0, payload);
}

}  // namespace testsupport
