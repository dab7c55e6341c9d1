/*
 * Reads sample entries by stepping over their fixed fields, 86 bytes for video and 36 for audio,
 * and then searching the child boxes behind them by type. The video lookups hand back spans of the
 * caller's bytes, which must outlive them, while the audio reader copies what it finds into its
 * record. Protection comes from the 'tenc' box, reached through 'sinf' and 'schi'.
 */
#include "media/SampleDescriptions.h"

#include <algorithm>

namespace dashengine {
namespace {

// From an entry's first byte.
constexpr size_t kVideoChildrenOffset = 86;
constexpr size_t kAudioChannelCountOffset = 24;
constexpr size_t kAudioChildrenOffset = 36;

// Entries past this many are not examined, so an index above 100 never matches itself and yields
// to the last protected entry among the first 100, if there is one.
constexpr size_t kMaxCalibratedEntries = 100;

constexpr uint8_t kEsDescriptorTag = 3;
constexpr uint8_t kDecoderConfigTag = 4;
constexpr uint8_t kDecoderSpecificInfoTag = 5;
constexpr uint8_t kEsHasDependency = 0x80;
constexpr uint8_t kEsHasUrl = 0x40;
constexpr uint8_t kEsHasClockStream = 0x20;
constexpr size_t kDecoderConfigFieldsSize = 13;
constexpr int kMaxDescLenBytes = 4;

ByteSpan FindChild(ByteSpan box, uint32_t type)
{
    return FindBox(BytesAfter(box, kBoxHeaderSize), {type});
}

// Seven bits a byte, high part first, and the top bit tells that another byte follows: 0x81 0x05
// gives 1 << 7 | 5 = 133. Four bytes make at most 28 bits, so the shift cannot overflow.
uint32_t _ReadDescLen(BoxReader& r)
{
    uint32_t length = 0;
    bool more = true;
    for (int i = 0; more && i < kMaxDescLenBytes; ++i) {
        more = r.Flag();
        length = length << 7 | static_cast<uint32_t>(r.Bits(7));
    }
    return length;
}

// Steps into a descriptor and answers its tag.
uint8_t EnterDescriptor(BoxReader& r)
{
    const uint8_t tag = r.U8();
    _ReadDescLen(r);
    return tag;
}

// Descriptors nest, so entering one reads only its tag and length and leaves the reader at its
// first field. An unexpected inner tag gives an empty span.
ByteSpan FindDecoderSpecificInfo(ByteSpan esds)
{
    BoxReader r(BytesAfter(esds, kFullBoxHeaderSize));
    const bool isEsDescriptor = EnterDescriptor(r) == kEsDescriptorTag;
    r.U16();  // ES_ID
    if (isEsDescriptor) {
        const uint8_t flags = r.U8();
        if (flags & kEsHasDependency) r.U16();
        if (flags & kEsHasUrl) r.Skip(r.U8());
        if (flags & kEsHasClockStream) r.U16();
    }
    if (EnterDescriptor(r) != kDecoderConfigTag) return {};
    r.Skip(kDecoderConfigFieldsSize);
    // Only the tag is read here, because EnterDescriptor would discard the length that the next
    // line needs.
    if (r.U8() != kDecoderSpecificInfoTag) return {};
    return r.Bytes(_ReadDescLen(r));
}

void ReadAudioProtection(ByteSpan sinf, audio_prop_info_t& audio)
{
    BoxReader frma = PayloadReader(FindChild(sinf, FourCC("frma")));
    // Without a readable format the type stays 'enca'.
    if (const uint32_t format = frma.FourCC(); frma.Ok()) audio.sampleEntryType = format;

    BoxReader schi = PayloadReader(FindChild(sinf, FourCC("schi")));
    if (const ByteSpan first = NextBox(schi); BoxType(first) == FourCC("tenc"))
        audio.tencBox.assign(first.begin(), first.end());
}

}  // namespace

std::vector<ByteSpan> ListSampleEntries(ByteSpan entries, uint32_t count)
{
    std::vector<ByteSpan> list;
    for (BoxReader r(entries); list.size() < count;) {
        const ByteSpan entry = NextBox(r);
        if (entry.empty()) break;
        list.push_back(entry);
    }
    return list;
}

// With protected entries at 1 and 3, index 1 stays 1, but index 2 becomes 3, since the loop runs
// on to the last protected one.
int _CalibrationDescIndex(const std::vector<ByteSpan>& entries, int index, uint32_t protectedType)
{
    int lastProtected = index;
    for (size_t i = 0; i < std::min(entries.size(), kMaxCalibratedEntries); ++i) {
        if (BoxType(entries[i]) != protectedType) continue;
        lastProtected = static_cast<int>(i) + 1;
        if (lastProtected == index) break;
    }
    return lastProtected;
}

ByteSpan FindVideoDecoderConfig(ByteSpan entries)
{
    return FindBox(BytesAfter(entries, kVideoChildrenOffset), {FourCC("avcC"), FourCC("hvcC"), FourCC("smhC")});
}

ByteSpan FindVideoTencBox(ByteSpan entries)
{
    const ByteSpan sinf = FindBox(BytesAfter(entries, kVideoChildrenOffset), {FourCC("sinf")});
    return FindChild(FindChild(sinf, FourCC("schi")), FourCC("tenc"));
}

std::optional<SampleProtection> TrackProtection(ByteSpan entries, uint32_t count)
{
    for (const ByteSpan entry : ListSampleEntries(entries, count)) {
        const uint32_t type = BoxType(entry);
        if (type != FourCC("encv") && type != FourCC("enca")) continue;
        const size_t childrenOffset = type == FourCC("encv") ? kVideoChildrenOffset : kAudioChildrenOffset;
        const ByteSpan sinf = FindBox(BytesAfter(entry, childrenOffset), {FourCC("sinf")});
        BoxReader tenc = PayloadReader(FindChild(FindChild(sinf, FourCC("schi")), FourCC("tenc")));
        tenc.FullBoxHeader();
        tenc.Skip(2);  // reserved, and the pattern
        // Braces fix the evaluation order from left to right, so the protection flag is read
        // before the IV size; parentheses would not guarantee that.
        const SampleProtection protection{tenc.U8() != 0, tenc.U8()};
        // A missing or short 'tenc' fails here, and the next protected entry gets its turn.
        if (tenc.Ok()) return protection;
    }
    return std::nullopt;
}

audio_prop_info_t ReadAudioSampleEntry(ByteSpan entries)
{
    BoxReader list(entries);
    const ByteSpan entry = NextBox(list);

    audio_prop_info_t audio;
    audio.sampleEntryType = BoxType(entry);
    BoxReader r(BytesAfter(entry, kAudioChannelCountOffset));
    audio.channelCount = r.U16();
    audio.sampleSize = r.U16();
    r.U32();                     // pre_defined and reserved
    // The rate is 16.16 fixed point: 48000 is stored as 0xBB800000, and its upper half is 0xBB80.
    audio.sampleRate = r.U16();  // the integer part

    const ByteSpan children = BytesAfter(entry, kAudioChildrenOffset);
    const ByteSpan info = FindDecoderSpecificInfo(FindBox(children, {FourCC("esds")}));
    audio.decSpecificInfo.assign(info.begin(), info.end());
    if (audio.sampleEntryType == FourCC("enca")) ReadAudioProtection(FindBox(children, {FourCC("sinf")}), audio);
    return audio;
}

}  // namespace dashengine
