// The tables that lead from a four-character code over a codec identifier to a media type.
#pragma once

#include <cstdint>

namespace dashengine {

// Only a key between the tables; the numbers show in the log.
enum class CodecID : int32_t {
    None = 0,
    // Marks the row of a codec that is known but has no media type. No identifier names such a codec: getCodecID
    // answers its code read big-endian, as H.265's is, so that the log tells which one it was.
    Unmapped = -1,

    Mpeg1Video = 1,
    Mpeg2Video = 2,
    H263 = 5,
    Jpeg = 8,
    MjpegB = 9,
    Mpeg4Video = 13,
    RawVideo = 14,
    Divx = 17,
    Svq1 = 23,
    Svq3 = 24,
    DvVideo = 25,
    H264 = 28,
    Vp3 = 30,
    Rpza = 43,
    Cinepak = 44,
    Wrle = 46,
    Smc = 50,
    Rle = 56,
    Qdrw = 59,
    Vc1 = 72,
    Dnxhd = 102,
    H265 = 1211250229,

    Pcm16Le = 65536,
    Pcm16Be = 65537,
    Pcm8 = 65540,
    Pcm8Unsigned = 65541,
    Mulaw = 65542,
    Alaw = 65543,
    Pcm32Le = 65544,
    Pcm24Le = 65548,
    Pcm24Be = 65549,
    Adpcm = 69632,
    Amr = 73728,
    AmrWb = 73729,
    Mp2 = 86016,
    Mp3 = 86017,
    Aac = 86018,
    Ac3 = 86019,
    Dts = 86020,
    DtsExpress = 86023,
    Vorbis = 86024,
    DvAudio = 86025,
    Wma = 86027,
    Mace3 = 86028,
    Mace6 = 86029,
    Alac = 86035,
    Gsm = 86037,
    Qdm2 = 86038,
    Cook = 86039,
    Qcelp = 86043,
    Nellymoser = 86053,
    Eac3 = 86060,
    Mp1 = 86062,
    MpegH = 143360,
    Ac4 = 196608,
};

struct CodecTag {
    CodecID id;
    uint32_t code;  // as Dashcommon::FourCC gives it
};

// Each ends with a row whose id is None. Codes are case-sensitive.
extern const CodecTag dash_video_codec_tags[];
extern const CodecTag dash_audio_codec_tags[];

inline constexpr char kNoMimeType[] = "nomimetype";

// Null for an identifier without a media type.
const char* FindMimeType(CodecID id);

}  // namespace dashengine
