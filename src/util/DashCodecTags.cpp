/*
 * Leads from a four-character code to a media type in two steps. The code is looked up in the
 * video or the audio table, which gives a codec identifier, and FindMimeType turns that identifier
 * into a name from a private third table. With "hvc1", for instance, the first step gives H265 and
 * the second "video/x-h265". A code such as "apch" is listed as Unmapped, so it is recognised but
 * ends with a null name. The tables are constant, so lookups need no lock and no set-up call.
 */
#include "util/DashCodecTags.h"

#include "util/BoxReader.h"

namespace dashengine {
namespace {

using Id = CodecID;

// Makes one row of the two code tables out of a readable code. It is constexpr so that the
// compiler can fill in the tables, which are then ready before any start-up code runs.
constexpr CodecTag Row(CodecID id, std::string_view code)
{
    // A code to be looked up has to be packed by FourCC too, because rows are matched as whole
    // integers. A type in the byte order that updateBoxType expects would miss its row.
    return {id, Dashcommon::FourCC(code)};
}

// Media types by codec identifier. A codec added to the code tables needs a row here as well, or
// it ends with a null name. Several codecs share a name: MPEG-1, MPEG-2 and MPEG-4 video are all
// "video/mpeg", and the PCM formats are all "audio/x-raw". The name alone therefore does not tell
// the version, the byte order or the sample width; a caller that needs them has to keep the
// identifier.
constexpr struct {
    // Unique in the table, so the order of the rows does not affect a lookup.
    CodecID id;
    // A string literal, so the pointer that FindMimeType hands out stays valid for the whole run
    // and must not be freed.
    const char* name;
} kMimeTypes[] = {
    {Id::H264, "video/x-h264"},
    {Id::H265, "video/x-h265"},
    {Id::Mpeg1Video, "video/mpeg"},
    {Id::Mpeg2Video, "video/mpeg"},
    {Id::Mpeg4Video, "video/mpeg"},
    {Id::Vc1, "video/x-wmv"},
    {Id::Divx, "video/x-divx"},
    {Id::H263, "video/x-h263"},
    {Id::RawVideo, "video/x-raw"},
    {Id::Jpeg, "video/x-jpeg"},
    {Id::MjpegB, "video/x-mjpeg-b"},
    {Id::Svq1, "video/x-svq"},
    {Id::Svq3, "video/x-svq"},
    {Id::DvVideo, "video/x-dv"},
    {Id::Dnxhd, "video/x-dnxhd"},
    {Id::Vp3, "video/x-vp3"},
    {Id::Rpza, "video/x-apple-video"},
    {Id::Cinepak, "video/x-cinepak"},
    {Id::Smc, "video/x-smc"},
    {Id::Wrle, "video/x-rle"},
    {Id::Rle, "video/x-rle"},
    {Id::Qdrw, "video/x-qdrw"},
    {Id::Aac, "audio/mpeg"},
    {Id::Mp1, "audio/mpeg"},
    {Id::Mp2, "audio/mpeg"},
    {Id::Mp3, "audio/mpeg"},
    {Id::Ac3, "audio/x-ac3"},
    {Id::Eac3, "audio/x-eac3"},
    {Id::Ac4, "audio/x-ac4"},
    {Id::MpegH, "audio/x-gst-fourcc-mhm1"},
    {Id::Dts, "audio/x-dts"},
    {Id::DtsExpress, "audio/x-dts"},
    {Id::Pcm16Le, "audio/x-raw"},
    {Id::Pcm16Be, "audio/x-raw"},
    {Id::Pcm8, "audio/x-raw"},
    {Id::Pcm8Unsigned, "audio/x-raw"},
    {Id::Pcm32Le, "audio/x-raw"},
    {Id::Pcm24Le, "audio/x-raw"},
    {Id::Pcm24Be, "audio/x-raw"},
    {Id::Alaw, "audio/x-alaw"},
    {Id::Mulaw, "audio/x-mulaw"},
    {Id::Adpcm, "audio/x-adpcm"},
    {Id::Alac, "audio/x-alac"},
    {Id::Amr, "audio/AMR"},
    {Id::AmrWb, "audio/AMR-WB"},
    {Id::DvAudio, "audio/x-dv"},
    {Id::Gsm, "audio/x-gsm"},
    {Id::Mace3, "audio/x-mace"},
    {Id::Mace6, "audio/x-mace"},
    {Id::Nellymoser, "audio/x-nellymoser"},
    {Id::Qcelp, "audio/qcelp"},
    {Id::Qdm2, "audio/x-qdm2"},
    {Id::Wma, "audio/x-wma"},
    {Id::Vorbis, "audio/x-vorbis"},
    {Id::Cook, "audio/x-pn-realaudio"},
};

}  // namespace

// Codes of video samples. The array is declared without a length, so a search has to stop at the
// row whose id is None; a row placed behind it would not be reached. It must not stop at Unmapped,
// which marks real entries. Short codes are padded with blanks that count: "rle " is Rle, while
// "rle1" is Unmapped. A code need not resemble its identifier: "DIVX" gives Mpeg4Video, and Divx
// comes from "3IVD".
const CodecTag dash_video_codec_tags[] = {
    Row(Id::H264, "avc1"),       Row(Id::H264, "avc3"),       Row(Id::H264, "ai5p"),       Row(Id::H264, "ai5q"),
    Row(Id::H264, "ai52"),       Row(Id::H264, "ai53"),       Row(Id::H264, "ai55"),       Row(Id::H264, "ai56"),
    Row(Id::H264, "ai1p"),       Row(Id::H264, "ai1q"),       Row(Id::H264, "ai12"),       Row(Id::H264, "ai13"),
    Row(Id::H264, "ai15"),       Row(Id::H264, "ai16"),       Row(Id::H264, "aivx"),       Row(Id::H264, "AVin"),
    Row(Id::H265, "hev1"),       Row(Id::H265, "hvc1"),       Row(Id::Mpeg1Video, "m1v1"), Row(Id::Mpeg1Video, "mpeg"),
    Row(Id::Mpeg1Video, "m1v "), Row(Id::Mpeg2Video, "m2v1"), Row(Id::Mpeg2Video, "hdv1"), Row(Id::Mpeg2Video, "hdv2"),
    Row(Id::Mpeg2Video, "hdv3"), Row(Id::Mpeg2Video, "hdv4"), Row(Id::Mpeg2Video, "hdv5"), Row(Id::Mpeg2Video, "hdv6"),
    Row(Id::Mpeg2Video, "hdv7"), Row(Id::Mpeg2Video, "hdv8"), Row(Id::Mpeg2Video, "hdv9"), Row(Id::Mpeg2Video, "hdva"),
    Row(Id::Mpeg2Video, "mx5n"), Row(Id::Mpeg2Video, "mx5p"), Row(Id::Mpeg2Video, "mx4n"), Row(Id::Mpeg2Video, "mx4p"),
    Row(Id::Mpeg2Video, "mx3n"), Row(Id::Mpeg2Video, "mx3p"), Row(Id::Mpeg2Video, "xd51"), Row(Id::Mpeg2Video, "xd54"),
    Row(Id::Mpeg2Video, "xd55"), Row(Id::Mpeg2Video, "xd59"), Row(Id::Mpeg2Video, "xd5a"), Row(Id::Mpeg2Video, "xd5b"),
    Row(Id::Mpeg2Video, "xd5c"), Row(Id::Mpeg2Video, "xd5d"), Row(Id::Mpeg2Video, "xd5e"), Row(Id::Mpeg2Video, "xd5f"),
    Row(Id::Mpeg2Video, "xdv1"), Row(Id::Mpeg2Video, "xdv2"), Row(Id::Mpeg2Video, "xdv3"), Row(Id::Mpeg2Video, "xdv4"),
    Row(Id::Mpeg2Video, "xdv5"), Row(Id::Mpeg2Video, "xdv6"), Row(Id::Mpeg2Video, "xdv7"), Row(Id::Mpeg2Video, "xdv8"),
    Row(Id::Mpeg2Video, "xdv9"), Row(Id::Mpeg2Video, "xdva"), Row(Id::Mpeg2Video, "xdvb"), Row(Id::Mpeg2Video, "xdvc"),
    Row(Id::Mpeg2Video, "xdvd"), Row(Id::Mpeg2Video, "xdve"), Row(Id::Mpeg2Video, "xdvf"), Row(Id::Mpeg2Video, "xdhd"),
    Row(Id::Mpeg2Video, "xdh2"), Row(Id::Mpeg2Video, "AVmp"), Row(Id::Mpeg2Video, "mp2v"), Row(Id::Mpeg4Video, "mp4v"),
    Row(Id::Mpeg4Video, "DIVX"), Row(Id::Mpeg4Video, "XVID"), Row(Id::Mpeg4Video, "3IV2"), Row(Id::Vc1, "vc-1"),
    Row(Id::Divx, "3IVD"),       Row(Id::H263, "h263"),       Row(Id::H263, "s263"),       Row(Id::H263, "H263"),
    Row(Id::RawVideo, "raw "),   Row(Id::RawVideo, "yuv2"),   Row(Id::RawVideo, "2vuy"),   Row(Id::RawVideo, "yuvs"),
    Row(Id::RawVideo, "L555"),   Row(Id::RawVideo, "L565"),   Row(Id::RawVideo, "B565"),   Row(Id::RawVideo, "24BG"),
    Row(Id::RawVideo, "BGRA"),   Row(Id::RawVideo, "RGBA"),   Row(Id::RawVideo, "ABGR"),   Row(Id::RawVideo, "b16g"),
    Row(Id::RawVideo, "b48r"),   Row(Id::RawVideo, "bxbg"),   Row(Id::RawVideo, "bxrg"),   Row(Id::RawVideo, "bxyv"),
    Row(Id::RawVideo, "NO16"),   Row(Id::RawVideo, "DVOO"),   Row(Id::RawVideo, "R420"),   Row(Id::RawVideo, "R411"),
    Row(Id::RawVideo, "WRAW"),   Row(Id::RawVideo, "AV1x"),   Row(Id::RawVideo, "AVup"),   Row(Id::Jpeg, "jpeg"),
    Row(Id::Jpeg, "mjpa"),       Row(Id::Jpeg, "AVDJ"),       Row(Id::Jpeg, "dmb1"),       Row(Id::MjpegB, "mjpb"),
    Row(Id::Svq1, "SVQ1"),       Row(Id::Svq1, "svq1"),       Row(Id::Svq1, "svqi"),       Row(Id::Svq3, "SVQ3"),
    Row(Id::DvVideo, "dvcp"),    Row(Id::DvVideo, "dvc "),    Row(Id::DvVideo, "dvpp"),    Row(Id::DvVideo, "dv5p"),
    Row(Id::DvVideo, "dv5n"),    Row(Id::DvVideo, "AVdv"),    Row(Id::DvVideo, "AVd1"),    Row(Id::DvVideo, "dvhq"),
    Row(Id::DvVideo, "dvhp"),    Row(Id::DvVideo, "dvh1"),    Row(Id::DvVideo, "dvh2"),    Row(Id::DvVideo, "dvh3"),
    Row(Id::DvVideo, "dvh4"),    Row(Id::DvVideo, "dvh5"),    Row(Id::DvVideo, "dvh6"),    Row(Id::Dnxhd, "AVdn"),
    Row(Id::Vp3, "VP31"),        Row(Id::Rpza, "rpza"),       Row(Id::Cinepak, "cvid"),    Row(Id::Smc, "smc "),
    Row(Id::Wrle, "WRLE"),       Row(Id::Rle, "rle "),        Row(Id::Qdrw, "qdrw"),       Row(Id::Unmapped, "R10k"),
    Row(Id::Unmapped, "R10g"),   Row(Id::Unmapped, "r210"),   Row(Id::Unmapped, "AVUI"),   Row(Id::Unmapped, "AVrp"),
    Row(Id::Unmapped, "SUDS"),   Row(Id::Unmapped, "v210"),   Row(Id::Unmapped, "bxy2"),   Row(Id::Unmapped, "v308"),
    Row(Id::Unmapped, "v408"),   Row(Id::Unmapped, "v410"),   Row(Id::Unmapped, "Y41P"),   Row(Id::Unmapped, "yuv4"),
    Row(Id::Unmapped, "Y216"),   Row(Id::Unmapped, "8BPS"),   Row(Id::Unmapped, "rle1"),   Row(Id::Unmapped, "mjp2"),
    Row(Id::Unmapped, "tga "),   Row(Id::Unmapped, "tiff"),   Row(Id::Unmapped, "gif "),   Row(Id::Unmapped, "png "),
    Row(Id::Unmapped, "MNG "),   Row(Id::Unmapped, "avs2"),   Row(Id::Unmapped, "drac"),   Row(Id::Unmapped, "sgi "),
    Row(Id::Unmapped, "dpx "),   Row(Id::Unmapped, "exr "),   Row(Id::Unmapped, "apch"),   Row(Id::Unmapped, "apcn"),
    Row(Id::Unmapped, "apcs"),   Row(Id::Unmapped, "apco"),   Row(Id::Unmapped, "ap4h"),   Row(Id::Unmapped, "flic"),
    Row(Id::Unmapped, "icod"),   Row(Id::None, ""),
};

// Codes of audio samples. The table is separate because one code can stand for different codecs:
// "raw " is Pcm8Unsigned here and RawVideo in the video table, so a search in the wrong table can
// give a wrong codec rather than none. Each spelling needs its own row since case counts, as with
// "ac-3" and "AC-3". Some codes also fix the byte order: "sowt" is little-endian 16-bit PCM and
// "twos" big-endian.
const CodecTag dash_audio_codec_tags[] = {
    Row(Id::Aac, "mp4a"),        Row(Id::Aac, "AAC "),          Row(Id::Aac, "aac "),
    Row(Id::Aac, "racp"),        Row(Id::Mp1, ".mp1"),          Row(Id::Mp2, ".mp2"),
    Row(Id::Mp3, ".mp3"),        Row(Id::Ac3, "AC-3"),          Row(Id::Ac3, "ac-3"),
    Row(Id::Ac3, "sac3"),        Row(Id::Eac3, "ec-3"),         Row(Id::Eac3, "dvav"),
    Row(Id::Eac3, "dval"),       Row(Id::Eac3, "dvhe"),         Row(Id::Eac3, "dvhl"),
    Row(Id::Ac4, "AC-4"),        Row(Id::Ac4, "ac-4"),          Row(Id::Ac4, "sac4"),
    Row(Id::MpegH, "mhm1"),      Row(Id::Dts, "dtsc"),          Row(Id::Dts, "dtsh"),
    Row(Id::Dts, "dtsl"),        Row(Id::Dts, "DTSC"),          Row(Id::Dts, "DTSH"),
    Row(Id::Dts, "DTSL"),        Row(Id::Dts, "DTS "),          Row(Id::DtsExpress, "dtse"),
    Row(Id::DtsExpress, "DTSE"), Row(Id::Pcm16Le, "sowt"),      Row(Id::Pcm16Le, "lpcm"),
    Row(Id::Pcm16Be, "twos"),    Row(Id::Pcm8Unsigned, "raw "), Row(Id::Pcm8Unsigned, "NONE"),
    Row(Id::Pcm24Be, "in24"),    Row(Id::Alaw, "alaw"),         Row(Id::Mulaw, "ulaw"),
    Row(Id::Adpcm, "ima4"),      Row(Id::Alac, "alac"),         Row(Id::Amr, "samr"),
    Row(Id::AmrWb, "sawb"),      Row(Id::DvAudio, "vdva"),      Row(Id::DvAudio, "dvca"),
    Row(Id::Gsm, "agsm"),        Row(Id::Mace3, "MAC3"),        Row(Id::Mace6, "MAC6"),
    Row(Id::Nellymoser, "nmos"), Row(Id::Qcelp, "Qclp"),        Row(Id::Qcelp, "Qclq"),
    Row(Id::Qcelp, "sqcp"),      Row(Id::Qdm2, "QDM2"),         Row(Id::Wma, "WMA2"),
    Row(Id::Vorbis, "vorb"),     Row(Id::Cook, "cook"),         Row(Id::Unmapped, "ilbc"),
    Row(Id::Unmapped, "fl32"),   Row(Id::Unmapped, "fl64"),     Row(Id::Unmapped, "in32"),
    Row(Id::Unmapped, "QDMC"),   Row(Id::Unmapped, "spex"),     Row(Id::Unmapped, "SPXN"),
    Row(Id::Unmapped, "sevc"),   Row(Id::Unmapped, "ssmv"),     Row(Id::None, ""),
};

// Takes an identifier, not a four-character code; a code has to go through one of the two tables
// first.
const char* FindMimeType(CodecID id)
{
    for (const auto& mimeType : kMimeTypes)
        if (mimeType.id == id) return mimeType.name;
    // Reached for None, for Unmapped and for any number without a row, such as a bare code cast to
    // CodecID. Callers have to test for null before they use the result as a string.
    return nullptr;
}

}  // namespace dashengine
