/*
 * Builds MP4 boxes from bytes, splits and searches them, and extracts the samples of a fragmented
 * stream. Field() and ReadField() convert big-endian numbers, and the other builders and readers
 * rest on them. SplitBoxes() cuts one level into boxes, FindBoxes() descends a path through it,
 * and SampleExtractor follows the boxes it finds to the media data. Malformed input throws instead
 * of giving a partial result.
 */
#include "support/Mp4Boxes.h"

#include <map>
#include <stdexcept>
#include <tuple>

namespace testsupport {
namespace {

// Writes the highest byte first: 0x1234 in a width of 2 gives 12 34. Bits beyond the width are
// dropped.
std::string Field(uint64_t value, size_t width)
{
    std::string bytes;
    while (width-- > 0) bytes += static_cast<char>(value >> (8 * width));
    return bytes;
}

// Reads a full box's fields in order.
class Fields {
public:
    explicit Fields(const Mp4Box& box) : m_bytes(box.Payload()) {}

    uint8_t Version() const { return static_cast<uint8_t>(ReadField(m_bytes, 0, 1)); }
    bool Has(uint32_t flag) const { return (ReadField(m_bytes, 1, 3) & flag) != 0; }
    // Moves the offset first and reads at the old place, so each call takes the next field.
    // Reading past the payload throws.
    uint32_t Next32() { return static_cast<uint32_t>(ReadField(m_bytes, (m_offset += 4) - 4, 4)); }
    uint64_t Next64() { return ReadField(m_bytes, (m_offset += 8) - 8, 8); }
    // Moves on only if the flag says that the field is present. Callers therefore call it even for
    // fields they ignore, or the later ones would be read from the wrong place.
    uint32_t Optional32(uint32_t flag, uint32_t fallback = 0) { return Has(flag) ? Next32() : fallback; }

private:
    std::string m_bytes;
    // The first four bytes are the version and the 24 bits of flags.
    size_t m_offset = 4;
};

// Walks the fragments in stream order with m_position as a cursor into the media data. It keeps a
// view of the stream, which has to outlive it.
class SampleExtractor {
public:
    explicit SampleExtractor(std::string_view stream) : m_stream(stream)
    {
        // The defaults of every track are gathered first, since a fragment may leave out the
        // duration and size of its samples.
        for (const Mp4Box& box : FindBoxes(stream, "moov/mvex/trex")) {
            Fields trex(box);
            Defaults& defaults = m_trackDefaults[trex.Next32()];
            trex.Next32();  // sample description index
            defaults.duration = trex.Next32();
            defaults.size = trex.Next32();
        }
        for (const Mp4Box& mdat : FindBoxes(stream, "mdat"))
            m_mediaData[mdat.offset + mdat.bytes.size()] = mdat.offset + mdat.headerSize;
    }

    std::vector<Mp4Sample> Extract()
    {
        for (const Mp4Box& moof : FindBoxes(m_stream, "moof")) {
            m_position = moof.offset;
            for (const Mp4Box& traf : FindBoxes(moof.Payload(), "traf")) ReadTraf(traf.Payload(), moof.offset);
        }
        // Moves the samples out, so an extractor serves for one call.
        return std::move(m_samples);
    }

private:
    struct Defaults {
        uint32_t duration = 0;
        uint32_t size = 0;
    };

    void ReadTraf(const std::string& traf, uint64_t moofOffset)
    {
        Fields tfhd(FindBoxes(traf, "tfhd").at(0));
        m_trackId = tfhd.Next32();
        // Chooses where data offsets count from. An explicit base is read second and wins over the
        // start of the 'moof'; with neither flag the cursor stays where the previous 'traf' left
        // it, or at the 'moof' for the first one.
        if (tfhd.Has(0x20000)) m_position = moofOffset;
        if (tfhd.Has(0x1)) m_position = tfhd.Next64();
        tfhd.Optional32(0x2);  // sample description index
        // Throws when no 'trex' has introduced the track.
        Defaults defaults = m_trackDefaults.at(m_trackId);
        defaults.duration = tfhd.Optional32(0x8, defaults.duration);
        defaults.size = tfhd.Optional32(0x10, defaults.size);

        Fields tfdt(FindBoxes(traf, "tfdt").at(0));
        m_decodeTime = tfdt.Version() == 1 ? tfdt.Next64() : tfdt.Next32();

        // Fixed for all runs of this 'traf', while m_position moves on with each sample.
        const uint64_t base = m_position;
        for (const Mp4Box& trun : FindBoxes(traf, "trun")) ReadTrun(Fields(trun), base, defaults);
    }

    void ReadTrun(Fields trun, uint64_t base, const Defaults& defaults)
    {
        const uint32_t count = trun.Next32();
        // The offset is signed and counts from the base. A run without one continues right after
        // the run before it.
        if (trun.Has(0x1)) m_position = base + static_cast<int32_t>(trun.Next32());
        trun.Optional32(0x4);  // first sample's flags
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t duration = trun.Optional32(0x100, defaults.duration);
            const uint32_t size = trun.Optional32(0x200, defaults.size);
            trun.Optional32(0x400);  // flags
            trun.Optional32(0x800);  // composition offset
            m_samples.push_back({m_trackId, m_decodeTime, duration, TakeMediaData(size)});
            // Samples follow each other without gaps: from 1000 with durations of 500 they start
            // at 1000, 1500 and 2000.
            m_decodeTime += duration;
        }
    }

    std::string TakeMediaData(uint32_t size)
    {
        // Finds the first 'mdat' that ends at or after the sample's end. With a payload from 108
        // to 500, a sample of 100 bytes at 400 fits exactly; one of 101 bytes looks to the next
        // 'mdat', starts before its payload and throws.
        const auto mdat = m_mediaData.lower_bound(m_position + size);
        if (mdat == m_mediaData.end() || m_position < mdat->second)
            throw std::runtime_error("the sample at " + std::to_string(m_position) + " lies in no mdat");
        m_position += size;
        return std::string(m_stream.substr(static_cast<size_t>(m_position - size), size));
    }

    std::string_view m_stream;
    std::map<uint32_t, Defaults> m_trackDefaults;
    std::map<uint64_t, uint64_t> m_mediaData;  // end of an 'mdat' -> start of its payload
    std::vector<Mp4Sample> m_samples;
    uint32_t m_trackId = 0;
    uint64_t m_decodeTime = 0;
    uint64_t m_position = 0;
};

}  // namespace

std::string U8(uint8_t value)
{
    return Field(value, 1);
}

std::string U16(uint16_t value)
{
    return Field(value, 2);
}

std::string U32(uint32_t value)
{
    return Field(value, 4);
}

std::string U64(uint64_t value)
{
    return Field(value, 8);
}

std::string Zeros(size_t count)
{
    return std::string(count, '\0');
}

// Pairs digits across spaces and dashes, so "12-3 4" gives the two bytes 12 34.
std::string FromHex(std::string_view hex)
{
    std::string bytes;
    std::string digits;
    for (char digit : hex) {
        if (digit != ' ' && digit != '-') digits += digit;
        if (digits.size() < 2) continue;
        bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
        digits.clear();
    }
    return bytes;
}

uint64_t ReadField(std::string_view bytes, size_t offset, size_t width)
{
    uint64_t value = 0;
    // The cast keeps bytes above 0x7F from being sign-extended, and at() throws when the field
    // runs past the end.
    for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
    return value;
}

// The size counts the 8 bytes of header, so a payload of 4 bytes gives 12. The type has to be four
// characters long for that to be true.
std::string Box(std::string_view type, const std::string& payload)
{
    return Field(8 + payload.size(), 4) + std::string(type) + payload;
}

std::string FullBox(std::string_view type, uint8_t version, uint32_t flags, const std::string& payload)
{
    return Box(type, U8(version) + Field(flags, 3) + payload);
}

std::string LargeBox(std::string_view type, const std::string& payload)
{
    // A size of 1 announces that the real one follows the type in 64 bits, which makes the header
    // 16 bytes long.
    return U32(1) + std::string(type) + U64(16 + payload.size()) + payload;
}

std::vector<Mp4Box> SplitBoxes(std::string_view bytes)
{
    std::vector<Mp4Box> boxes;
    for (size_t offset = 0; offset < bytes.size(); offset += boxes.back().bytes.size()) {
        const bool large = ReadField(bytes, offset, 4) == 1;
        const uint64_t size = large ? ReadField(bytes, offset + 8, 8) : ReadField(bytes, offset, 4);
        const size_t headerSize = large ? 16 : 8;
        // A size below the header's would stall or derail the loop, so 0, the mark for "up to the
        // end", is refused too. Comparing with the bytes left avoids a sum that a huge 64-bit size
        // could overflow.
        if (size < headerSize || size > bytes.size() - offset)
            throw std::runtime_error("no whole box at offset " + std::to_string(offset));
        boxes.push_back({std::string(bytes.substr(offset + 4, 4)), offset, headerSize,
                         std::string(bytes.substr(offset, static_cast<size_t>(size)))});
    }
    return boxes;
}

std::string BoxTypes(std::string_view bytes)
{
    std::string types;
    for (const Mp4Box& box : SplitBoxes(bytes)) types += (types.empty() ? "" : " ") + box.type;
    return types;
}

// Takes the first name off the path and searches the payload of each match for the rest. Every box
// on the way has to hold nothing but boxes, as its payload is split from the first byte.
std::vector<Mp4Box> FindBoxes(std::string_view bytes, std::string_view path)
{
    const size_t slash = path.find('/');
    std::vector<Mp4Box> found;
    for (Mp4Box& box : SplitBoxes(bytes)) {
        if (box.type != path.substr(0, slash)) continue;
        if (slash == std::string_view::npos) {
            found.push_back(std::move(box));
            continue;
        }
        for (Mp4Box& child : FindBoxes(box.Payload(), path.substr(slash + 1))) {
            // The child's offset counts from the parent's payload. A child at 20 in a box at 100
            // with a header of 8 ends up at 128, relative to the bytes passed in here.
            child.offset += box.offset + box.headerSize;
            found.push_back(std::move(child));
        }
    }
    return found;
}

bool Mp4Sample::operator==(const Mp4Sample& other) const
{
    return std::tie(trackId, decodeTime, duration, bytes) ==
           std::tie(other.trackId, other.decodeTime, other.duration, other.bytes);
}

std::ostream& operator<<(std::ostream& out, const Mp4Sample& sample)
{
    // Gives the number of bytes instead of the bytes, so a failed comparison stays readable.
    return out << "{track " << sample.trackId << " at " << sample.decodeTime << " for " << sample.duration << ", "
               << sample.bytes.size() << " bytes}";
}

std::vector<Mp4Sample> ExtractSamples(std::string_view stream)
{
    return SampleExtractor(stream).Extract();
}

}  // namespace testsupport
