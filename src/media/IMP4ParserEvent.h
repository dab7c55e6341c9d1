// The parser's listener, which decides box by box what reaches the output.
#pragma once

#include <cstdint>
#include <string>

#include "util/DashTypes.h"

namespace dashengine {

class CDashMp4Parser;

class IMP4ParserEvent {
public:
    virtual ~IMP4ParserEvent() = default;

    // Repeated at every call that finds the box still incomplete.
    virtual void OnBoxStart(CDashMp4Parser* parser, uint32_t type) = 0;

    // The box is whole in the parser's HeldBox(). True lets the parser output it; false says that the listener has
    // taken it. An 'mdat' is reported after its last byte was output, and the answer does not matter.
    virtual bool OnBoxEnd(const std::string& indexRange, CDashMp4Parser* parser, uint32_t type) = 0;

    virtual void SetSampleDescIndex(int index, StreamType type) = 0;
    virtual void SetBaseMediaDecodeTime(int64_t decodeTime, StreamType type) = 0;
    virtual void SetTimescale(uint32_t timescale, StreamType type) = 0;
    virtual void SetProducerReferenceTime(int64_t wallClockTimeMs, uint64_t presentationTime) = 0;
    virtual bool IsMultiPeriod() = 0;
    virtual void SetCmafBrand(bool isCmaf) = 0;
    virtual bool IsSegmentSelfInit() = 0;
};

}  // namespace dashengine
