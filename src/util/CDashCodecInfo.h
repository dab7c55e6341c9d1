// The formats that the host's decoders take, and the question whether a Representation's codec is among them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/DashCodecTags.h"
#include "util/DashMutex.h"

namespace dashengine {

struct DashAudioSupportedInfo_t {
    std::string mimeType;
};

struct DashVideoSupportedInfo_t {
    std::string mimeType;
    uint32_t maxWidth;
    uint32_t maxHeight;
};

enum CodecSupport : int {
    kCodecSupported = 0,
    kCodecNotSupported = 1,
    kCodecUnknown = 2,  // no media type is known for the code
};

// Thread-safe. Of a codec text only the first four characters count.
class CDashCodecInfo {
public:
    // The lists only grow.
    void SetAudioSupportedcodec(std::string_view mimeType);
    void SetVideoSupportedCodec(std::string_view mimeType, uint32_t maxWidth, uint32_t maxHeight);

    // Whether the manifest parser asks the two questions below. Their answers do not depend on it.
    void SetFilterEnabled(bool enabled) { m_filterEnabled = enabled; }
    bool IsFilterEnabled() const { return m_filterEnabled; }

    CodecSupport IsAudioSupportedCodec(const std::string& codec) const;
    CodecSupport IsVideoSupportedCodec(const std::string& codec, uint32_t width, uint32_t height) const;

    // Each answers kNoMimeType when it knows no media type.
    static std::string getAudioCodecMimetype(std::string_view codec);
    static std::string getVideoCodecMimetype(std::string_view codec);
    static std::string getMimetypeByCodecID(CodecID id);

    static CodecID getCodecID(const CodecTag* table, uint32_t code);

private:
    mutable Dashcommon::RecursiveMutex m_lock;
    std::vector<DashAudioSupportedInfo_t> m_supportedAudio;
    std::vector<DashVideoSupportedInfo_t> m_supportedVideo;
    std::atomic<bool> m_filterEnabled{false};
};

}  // namespace dashengine
