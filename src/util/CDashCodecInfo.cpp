/*
 * Decides whether the host can decode a codec by turning its text into a media type and searching
 * the formats that the host has registered. The first four characters become a code, getCodecID
 * finds its ID in the audio or video table, and getMimetypeByCodecID names the type that Judge
 * looks for. The host has to register its formats first: with an empty list, a known codec is
 * answered with kCodecNotSupported. The lists are shared under m_lock, while the static lookups do
 * not touch them.
 */
#include "util/CDashCodecInfo.h"

#include <algorithm>
#include <array>

#include "util/BoxReader.h"
#include "util/DashLog.h"

namespace dashengine {
namespace {

using Dashcommon::LockGuard;

std::string MimeTypeOf(const CodecTag* table, std::string_view codec)
{
    const CodecID id = CDashCodecInfo::getCodecID(table, Dashcommon::FourCC(codec));
    // Filled with blanks because a codec text may be shorter than four characters: "ac" is logged
    // as a, c and two blanks.
    std::array<char, 4> shown{' ', ' ', ' ', ' '};
    codec.copy(shown.data(), shown.size());
    DASH_LOG("%c %c %c %c %d ", shown[0], shown[1], shown[2], shown[3], static_cast<int>(id));
    return CDashCodecInfo::getMimetypeByCodecID(id);
}

// Looks for an entry of the codec's media type that `fits`.
template <typename Entry, typename Fits>
CodecSupport Judge(const std::string& codec, const std::string& mimeType, const std::vector<Entry>& supported,
                   Fits fits)
{
    DASH_LOG("mimetype:%s", mimeType.c_str());
    if (mimeType == kNoMimeType) {
        DASH_LOG("nomimetype codec4cc:%s", codec.c_str());
        return kCodecUnknown;
    }
    // One entry must satisfy both conditions. With entries for 1920x1080 and 1080x1920 of one
    // type, a 1080x1920 video is accepted through the second.
    const auto accepts = [&](const Entry& entry) { return entry.mimeType == mimeType && fits(entry); };
    if (std::none_of(supported.begin(), supported.end(), accepts)) return kCodecNotSupported;
    DASH_LOG("supported %s", mimeType.c_str());
    return kCodecSupported;
}

}  // namespace

void CDashCodecInfo::SetAudioSupportedcodec(std::string_view mimeType)
{
    const LockGuard guard(m_lock);
    m_supportedAudio.push_back({std::string(mimeType)});
}

void CDashCodecInfo::SetVideoSupportedCodec(std::string_view mimeType, uint32_t maxWidth, uint32_t maxHeight)
{
    const LockGuard guard(m_lock);
    // A second call for the same type adds an entry beside the first, so it can widen what is
    // accepted but not narrow it.
    m_supportedVideo.push_back({std::string(mimeType), maxWidth, maxHeight});
}

CodecSupport CDashCodecInfo::IsAudioSupportedCodec(const std::string& codec) const
{
    DASH_LOG("%s", codec.c_str());
    // Held during the whole search, because a push_back on another thread could move the entries.
    const LockGuard guard(m_lock);
    const CodecSupport support =
        Judge(codec, getAudioCodecMimetype(codec), m_supportedAudio, [](const auto&) { return true; });
    if (support == kCodecNotSupported) DASH_LOG("codec4cc:%s", codec.c_str());
    return support;
}

CodecSupport CDashCodecInfo::IsVideoSupportedCodec(const std::string& codec, uint32_t width, uint32_t height) const
{
    DASH_LOG("%s %d %d", codec.c_str(), width, height);
    // The limits are inclusive, and a size of 0x0 fits every entry, which leaves the decision to
    // the media type alone.
    const auto fits = [=](const auto& entry) { return width <= entry.maxWidth && height <= entry.maxHeight; };
    const LockGuard guard(m_lock);
    const CodecSupport support = Judge(codec, getVideoCodecMimetype(codec), m_supportedVideo, fits);
    if (support == kCodecNotSupported) DASH_LOG("codec4cc:%s width: %d height %d", codec.c_str(), width, height);
    return support;
}

std::string CDashCodecInfo::getAudioCodecMimetype(std::string_view codec)
{
    return MimeTypeOf(dash_audio_codec_tags, codec);
}

std::string CDashCodecInfo::getVideoCodecMimetype(std::string_view codec)
{
    return MimeTypeOf(dash_video_codec_tags, codec);
}

std::string CDashCodecInfo::getMimetypeByCodecID(CodecID id)
{
    if (const char* mimeType = FindMimeType(id)) return mimeType;
    DASH_LOG("Unknown codec ID %d, please add mapping here", static_cast<int>(id));
    return kNoMimeType;
}

// The table must end with an entry whose ID is None, as nothing else stops the search for an
// unlisted code. The first match wins.
CodecID CDashCodecInfo::getCodecID(const CodecTag* table, uint32_t code)
{
    while (table->id != CodecID::None && table->code != code) ++table;
    if (table->id != CodecID::Unmapped) return table->id;
    // An Unmapped entry takes its ID from the code itself, with the first character moved to the
    // highest byte: "abcd" arrives as 0x64636261 and becomes 0x61626364.
    return static_cast<CodecID>(__builtin_bswap32(code));
}

}  // namespace dashengine
