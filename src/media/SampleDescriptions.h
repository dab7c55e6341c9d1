// The sample entries of an 'stsd': choosing and reordering them, and reading what a decoder needs from the first.
// `entries` is always all that follows the entry count.
#pragma once

#include <optional>
#include <vector>

#include "media/Box.h"
#include "media/Mp4Records.h"

namespace dashengine {

// The first `count` entries, or as many of them as are whole.
std::vector<ByteSpan> ListSampleEntries(ByteSpan entries, uint32_t count);

// Keeps `index` (counted from 1) when that entry is of the protected type or none is; else the last protected entry.
int _CalibrationDescIndex(const std::vector<ByteSpan>& entries, int index, uint32_t protectedType);

// The whole box from the first video entry, or an empty span.
ByteSpan FindVideoDecoderConfig(ByteSpan entries);
ByteSpan FindVideoTencBox(ByteSpan entries);

// The protection of the samples by default, as the first protected entry of the `count` gives it; nothing without one.
std::optional<SampleProtection> TrackProtection(ByteSpan entries, uint32_t count);

struct audio_prop_info_t {
    uint32_t timescale = 0;
    uint32_t sampleRate = 0;
    uint16_t channelCount = 0;
    uint16_t sampleSize = 0;
    Bytes decSpecificInfo;
    uint32_t sampleEntryType = 0;  // of a protected entry, the original format
    uint32_t defaultSampleDuration = 0;
    Bytes tencBox;
};

// What the first entry says: all but the timescale and the default duration.
audio_prop_info_t ReadAudioSampleEntry(ByteSpan entries);

}  // namespace dashengine
