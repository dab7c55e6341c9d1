/*
 * Serialises stream changes into 'uuid' boxes by appending fields in a fixed order. The fields
 * carry no names or tags, so the sequence of calls is itself the format, and moving or resizing
 * one shifts all that follow. The three discontinuity builders share one opening; the auxiliary
 * box has its own type and a fixed length.
 */
#include "media/UuidBoxes.h"

#include "media/BoxWriter.h"

namespace dashengine {
namespace {

using mp4parser::BoxWriter;

// Exactly 16 characters, the length of a 'uuid' extended type; a string_view adds no terminating
// zero.
constexpr std::string_view kDisconExtendedType = "UniDiscontinuity";
constexpr uint8_t kAuxInfoExtendedType[kExtendedTypeLength] = {0x90, 0x42, 0x55, 0x78, 0x96, 0xed, 0xdc, 0x12,
                                                               0x43, 0x67, 0x1f, 0x29, 0xd2, 0xc1, 0x01, 0x99};
constexpr uint16_t kDisconPreamble[] = {1, 2};
constexpr uint8_t kVideoDisconKind = 0x0F;
constexpr uint8_t kAudioDisconKind = 0x10;
// The length of an audio box whose decSpecificInfo and tencBox are both empty.
constexpr size_t kSubDisconBoxSize = 73;

// The box is returned still open: the caller appends its fields and must finish with EndBox.
BoxWriter BeginDisconBox()
{
    BoxWriter box;
    box.BeginBox(FourCC("uuid"));
    box.AddContents(ByteSpan(kDisconExtendedType));
    for (uint16_t field : kDisconPreamble) box.AddU16(field);
    return box;
}

}  // namespace

Bytes BuildVideoDisconBox(uint32_t videoTrackId, uint32_t audioTrackId, const VideoProperties& video)
{
    BoxWriter box = BeginDisconBox();
    box.AddU32(videoTrackId);
    box.AddU32(audioTrackId);
    box.AddU32(video.subtitleTrackId);
    box.AddU8(kVideoDisconKind);
    box.AddU32(video.width);
    box.AddU32(video.height);
    box.AddFourCC(video.sampleEntryType);
    box.AddU32(video.timescale);
    box.AddU32(video.bandwidth);
    box.AddU32(video.defaultSampleDuration);
    // Both are whole boxes that carry their own size and type, so no length precedes them, and an
    // empty one adds nothing.
    box.AddContents(video.decoderConfigBox);
    box.AddContents(video.tencBox);
    return box.EndBox();
}

Bytes BuildAudioDisconBox(uint32_t videoTrackId, uint32_t audioTrackId, const audio_prop_info_t& audio)
{
    BoxWriter box = BeginDisconBox();
    box.AddU32(videoTrackId);
    box.AddU32(audioTrackId);
    box.AddU32(kUuidConstant);
    box.AddU8(kAudioDisconKind);
    box.AddU32(audio.timescale);
    box.AddU32(audio.sampleRate);
    box.AddU16(audio.channelCount);
    box.AddU16(audio.sampleSize);
    box.AddU16(0);  // reserved
    box.AddU32(0);  // reserved
    // The decoder info is raw bytes without a box header, so its length has to go first.
    box.AddU32(static_cast<uint32_t>(audio.decSpecificInfo.size()));
    box.AddContents(audio.decSpecificInfo);
    box.AddU16(0);  // reserved
    box.AddFourCC(audio.sampleEntryType);
    box.AddU32(audio.defaultSampleDuration);
    box.AddContents(audio.tencBox);
    return box.EndBox();
}

// The audio layout, with every field zero.
Bytes BuildSubDisconBox()
{
    BoxWriter box = BeginDisconBox();
    // The opening takes 8 + 16 + 4 = 28 bytes, which leaves 45 to fill. The kind byte falls among
    // them and so is neither the video nor the audio kind.
    box.AddData(kSubDisconBoxSize - box.GetLength());
    return box.EndBox();
}

Bytes BuildUuidAuxInfoBox(const _SUuidAuxInfo& info, int64_t fragStartNs, int64_t segmentStartNs, bool periodChanged)
{
    BoxWriter box;
    box.BeginBox(FourCC("uuid"));
    box.AddContents(kAuxInfoExtendedType, sizeof kAuxInfoExtendedType);
    box.AddU32(info.videoTrackId);
    box.AddU32(info.videoBandwidth);
    for (const AspectRatio& ratio : {info.displayAspectRatio, info.pixelAspectRatio}) {
        box.AddU16(ratio.numerator);
        box.AddU16(ratio.denominator);
    }
    box.AddU32(info.audioTrackId);
    box.AddU32(info.audioBandwidth);
    // Defaults to 0 in the struct, so a caller that wants kUuidConstant here must set it.
    box.AddU32(info.constant);
    box.AddU32(info.subtitleIndex);
    // The cast keeps the bit pattern, so a negative time is written in two's complement.
    box.AddU64(static_cast<uint64_t>(fragStartNs));
    box.AddU64(static_cast<uint64_t>(segmentStartNs));
    box.AddU16(periodChanged);
    return box.EndBox();
}

}  // namespace dashengine
