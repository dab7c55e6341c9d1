// The 'uuid' boxes through which the demuxer, which is given initialisation data only once, learns of later changes.
// They are a wire format: every field, constant and reserved byte stands where the demuxer expects it.
#pragma once

#include <cstdint>

#include "media/Box.h"
#include "media/SampleDescriptions.h"

namespace dashengine {

// A fixed field of the audio and the auxiliary box.
inline constexpr uint32_t kUuidConstant = 3;

struct VideoProperties {
    uint32_t subtitleTrackId = 0;
    uint32_t width = 0;  // of the largest Representation, so that the decoder is sized once
    uint32_t height = 0;
    uint32_t sampleEntryType = 0;
    uint32_t timescale = 0;
    uint32_t bandwidth = 0;
    uint32_t defaultSampleDuration = 0;
    Bytes decoderConfigBox;
    Bytes tencBox;
};

struct AspectRatio {
    uint16_t numerator = 0;
    uint16_t denominator = 0;
};

struct _SUuidAuxInfo {
    uint32_t videoTrackId = 0;
    uint32_t videoBandwidth = 0;
    AspectRatio displayAspectRatio;
    AspectRatio pixelAspectRatio;
    uint32_t audioTrackId = 0;
    uint32_t audioBandwidth = 0;
    uint32_t constant = 0;
    uint32_t subtitleIndex = 0;
};

Bytes BuildVideoDisconBox(uint32_t videoTrackId, uint32_t audioTrackId, const VideoProperties& video);
Bytes BuildAudioDisconBox(uint32_t videoTrackId, uint32_t audioTrackId, const audio_prop_info_t& audio);
Bytes BuildSubDisconBox();
Bytes BuildUuidAuxInfoBox(const _SUuidAuxInfo& info, int64_t fragStartNs, int64_t segmentStartNs, bool periodChanged);

}  // namespace dashengine
