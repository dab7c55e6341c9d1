// SCTE-35 messages. The input is read as XML, as Base64, and as the bytes of a section.
#include <optional>
#include <tuple>

#include "Fuzzing.h"
#include "mpd/scte35/Scte35Parser.h"
#include "support/Mp4Builder.h"
#include "util/DashDrmUtil.h"

namespace {

using namespace scte35parser;
using testsupport::Base64;

auto FieldsOf(const _ADInfo& ad)
{
    return std::tuple(ad.type, ad.splice_event_id, ad.cancel_indicator, ad.flags, ad.time_ms, ad.duration_ms);
}

using Signal = decltype(FieldsOf({}));

std::optional<Signal> Read(bool (*parse)(_ADInfo*, const std::string&), const std::string& message)
{
    _ADInfo ad;
    if (!parse(&ad, message)) {
        FUZZ_CHECK(FieldsOf(ad) == FieldsOf({}));
        return std::nullopt;
    }
    FUZZ_CHECK(ad.time_ms >= 0 && ad.duration_ms >= 0);
    FUZZ_CHECK(!(ad.flags & _ADInfo::kFlagImmediate) || !(ad.flags & _ADInfo::kFlagTime));
    return FieldsOf(ad);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::SetLogging(true);
    const std::string message = fuzzing::Input(data, size).Rest();
    Read(scte35parser_xml_scte35, message);
    Read(scte35parser_binary_scte35, message);

    const std::string encoded = Base64(message);
    FUZZ_CHECK(Dashcommon::Base64Decode(encoded) == message);

    // A section that was read whole says the same whatever follows it.
    if (const auto signal = Read(scte35parser_binary_scte35, encoded))
        FUZZ_CHECK(Read(scte35parser_binary_scte35, Base64(message + "\xff\xff\xff\xff")) == signal);
    return 0;
}
