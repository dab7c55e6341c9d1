// Whether this device can play a Representation, by the host's codec lists and the device's own services.
#include "mpd/parser/MpdReaders.h"
#include "platform/Platform.h"
#include "util/CDashCodecInfo.h"
#include "util/DashStrutil.h"

using Dashcommon::ContainsText;
using dashengine::CDashCodecInfo;

namespace mpdparser {
namespace {

// Only the sample entry code at the front is compared, so "avc1.64001f" is judged as "avc1".
constexpr size_t kCodeLength = 4;

constexpr int kRegionKey = 284;
constexpr int kRegionWithMpegH = 2;

constexpr int kBitDepth = 8;
constexpr int kVideoQueryFlags = 1;
constexpr int kVideoOutOfSpec = -1;

// Searched from the top. A codec that matches no entry gets an empty category, and the decoder is
// then not asked about it.
constexpr struct {
    std::string_view code;
    const char* category;
} kVideoCategories[] = {
    {"hvc1", "HEVC"}, {"hev1", "HEVC"}, {"avc1", "H264"}, {"avc3", "H264"},
    {"av01", "AV1"},  {"vp09", "VP9"},  {"vp08", "VP8"},
};

std::string get_codec_category_by_codec_str(const std::string& codec)
{
    for (const auto& known : kVideoCategories)
        if (ContainsText(codec, known.code)) return known.category;
    return "";
}

// A device that cannot tell its region gets the benefit of the doubt.
bool RegionAllowsAudio(const std::string& codec)
{
    // The region matters to this one codec; others pass without a system call.
    if (!ContainsText(codec, "mhm1")) return true;
    int region = -1;
    if (system_info_get_value_int(kRegionKey, &region) != 0 || region == kRegionWithMpegH) return true;
    DASH_LOG("mpeg-H MHM1 stream is only supported in KOR now\n");
    return false;
}

// Asks the platform whether its decoder handles this category at the given height and frame rate.
// It refuses only on a definite answer.
bool DecoderAllowsVideo(const std::string& codec, const RepresentationBase& video)
{
    const std::string category = get_codec_category_by_codec_str(codec);
    // The query needs all three values. If one is missing the Representation is kept, since a
    // refusal here would drop it for good.
    if (category.empty() || video.m_height == 0 || video.m_frameRate == 0) {
        DASH_LOG("no valid attribute , need parser form box data, skip check here");
        return true;
    }
    const int answer = ri_get_video_category_id(category.c_str(), kBitDepth, static_cast<int>(video.m_height),
                                                static_cast<int>(video.m_frameRate), kVideoQueryFlags);
    // Any answer other than -1 counts as playable, including other negative ones.
    if (answer != kVideoOutOfSpec) return true;
    DASH_LOG("current representation out of spec");
    return false;
}

}  // namespace

// Combines two independent opinions, the host's codec list and the device's own answer; audio and
// video need both. Without a codec, a codec list or an enabled filter there is nothing to judge
// by, and the Representation is accepted.
bool DeviceCanPlay(const RepresentationBase& representation, const CDashCodecInfo* codecInfo)
{
    // Only the start of the attribute is used, so of a list such as "avc1.4d401f,mp4a.40.2" the
    // first codec decides. An empty attribute gives an empty code and does not throw.
    const std::string codec = representation.m_codecs.substr(0, kCodeLength);
    if (codec.empty() || !codecInfo || !codecInfo->IsFilterEnabled()) {
        DASH_LOG("no codec");
        return true;
    }
    DASH_LOG("codecs %s", codec.c_str());

    if (ContainsText(representation.m_mimeType, "audio")) {
        const auto support = codecInfo->IsAudioSupportedCodec(codec);
        return RegionAllowsAudio(codec) && support == dashengine::kCodecSupported;
    }
    if (ContainsText(representation.m_mimeType, "video")) {
        const auto support = codecInfo->IsVideoSupportedCodec(codec, representation.m_width, representation.m_height);
        return DecoderAllowsVideo(codec, representation) && support == dashengine::kCodecSupported;
    }
    // Types that are neither audio nor video, such as subtitles, pass unchecked.
    DASH_LOG("mimeType %s", representation.m_mimeType.c_str());
    return true;
}

}  // namespace mpdparser
