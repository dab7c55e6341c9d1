// Building and taking apart ISO-BMFF boxes in tests. It shares no code with the engine's parser, so that each checks
// the other. Bytes travel in std::string; malformed input throws, which fails the test.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Big-endian fields.
std::string U8(uint8_t value);
std::string U16(uint16_t value);
std::string U32(uint32_t value);
std::string U64(uint64_t value);
std::string Zeros(size_t count);
std::string FromHex(std::string_view hex);  // blanks and dashes are ignored
uint64_t ReadField(std::string_view bytes, size_t offset, size_t width);

std::string Box(std::string_view type, const std::string& payload = {});
std::string FullBox(std::string_view type, uint8_t version, uint32_t flags, const std::string& payload);
std::string LargeBox(std::string_view type, const std::string& payload);  // with a 64-bit size

struct Mp4Box {
    std::string type;
    size_t offset = 0;  // within the bytes that were searched
    size_t headerSize = 0;
    std::string bytes;  // header included

    std::string Payload() const { return bytes.substr(headerSize); }
};

// The boxes that the bytes consist of, exactly.
std::vector<Mp4Box> SplitBoxes(std::string_view bytes);

// Their types in one text: "ftyp moov moof mdat".
std::string BoxTypes(std::string_view bytes);

// Every box at a path such as "moof/traf/trun".
std::vector<Mp4Box> FindBoxes(std::string_view bytes, std::string_view path);

struct Mp4Sample {
    uint32_t trackId = 0;
    uint64_t decodeTime = 0;  // in the track's timescale
    uint32_t duration = 0;
    std::string bytes;

    bool operator==(const Mp4Sample& other) const;
};
std::ostream& operator<<(std::ostream& out, const Mp4Sample& sample);

// The samples of a fragmented stream that begins with its initialisation data. Each must lie inside an 'mdat'.
std::vector<Mp4Sample> ExtractSamples(std::string_view stream);

}  // namespace testsupport
