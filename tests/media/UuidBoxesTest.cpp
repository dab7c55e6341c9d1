// The wire format towards the demuxer: the inserted 'uuid' boxes byte for byte, and the order of sample descriptions.
#include <gtest/gtest.h>

#include "MediaRig.h"

namespace mediatest {
namespace {

// The payload of a 'uuid' box opens with its 16-byte extended type. The letters of
// UniDiscontinuity fill that place exactly, so the two 16-bit numbers after them already belong to
// the content.
const std::string kDiscon = "UniDiscontinuity" + U16(1) + U16(2);
const std::string kAuxInfo = FromHex("90425578 96eddc12 43671f29 d2c10199");
const std::string kTenc = FullBox("tenc", 0, 0, Zeros(4) + "0123456789abcdef");

// 'frma' carries the format that an encrypted entry had before encryption, while the entry itself
// is called 'encv' or 'enca'. The tests use the two different names to see which one is reported.
std::string Sinf(const std::string& format)
{
    return Box("sinf", Box("frma", format) + Box("schm", Zeros(12)) + Box("schi", kTenc));
}

// The 'uuid' boxes that new initialisation data brings.
std::vector<std::string> UuidsFor(MediaRig& rig, const TrackSpec& track, uint64_t decodeTime = 0)
{
    // The initialisation data goes in first, and the boxes are then looked for in what the next
    // fragment returns. The payloads come without their box headers but with the 16-byte type in
    // front.
    rig.Init(InitSegment(track));
    std::vector<std::string> boxes;
    for (const Mp4Box& box : FindBoxes(rig.Media(Fragment({{"sample"}, decodeTime, track.id})), "uuid"))
        boxes.push_back(box.Payload());
    return boxes;
}

TEST(UuidBoxes, Video)
{
    MediaRig rig;
    TrackSpec track{"vide", {VideoSampleEntry("avc1", Box("pasp") + Box("avcC", "low"))}, 5, 90000, 3000};
    rig.segment.bandwidth = 1000;
    rig.segment.par = "16:9";
    rig.segment.sar = "4:";
    rig.segment.mediaTimeStartUs = 7;
    rig.segment.isPeriodChange = true;
    rig.processor.setSubtitleIndex(2);
    // After the type come 50 bytes: track number, bandwidth, the two ratios, 16 bytes with the
    // subtitle index at their end, two 64-bit nanosecond times and the period flag. The audio and
    // subtitle tests expect the same 50 bytes with other parts left zero.
    const auto auxInfo = [](uint32_t bandwidth, uint64_t fragmentNs, uint16_t periodChanged) {
        return kAuxInfo + U32(5) + U32(bandwidth) + U16(16) + U16(9) + U16(4) + U16(0) + U32(0) + U32(0) + U32(3) +
               U32(2) + U64(fragmentNs) + U64(7000) + U16(periodChanged);
    };
    // 90005 ticks of 1/90000 s are 1000055555.6 ns, so the time is rounded to the nearest
    // nanosecond and not cut off. The ratio "4:" yields 4 and 0, and 7 us become 7000 ns. The very
    // first initialisation data brings no discontinuity box.
    EXPECT_EQ(UuidsFor(rig, track, 90005), std::vector{auxInfo(1000, 1000055556, 1)});

    rig.segment.isPeriodChange = false;
    rig.segment.bandwidth = 2000;
    rig.segment.contentProtections.resize(1);
    track.sampleEntries = {VideoSampleEntry("encv", Box("hvcC", "high") + Sinf("hvc1"))};
    // For video the sample entry's own type "encv" is reported, although 'frma' says hvc1; the
    // audio test expects the 'frma' format instead. The decoder configuration and 'tenc' follow as
    // whole boxes.
    const std::string discon = kDiscon + U32(5) + U32(0xFFFFFFFF) + U32(0) + U8(0x0F) + U32(1920) + U32(1080) + "encv" +
                               U32(90000) + U32(2000) + U32(3000) + Box("hvcC", "high") + kTenc;
    EXPECT_EQ(UuidsFor(rig, track, 180000), (std::vector{discon, auxInfo(2000, 1000055556, 0)}))
        << "a switch keeps the start times";

    // With false, the next box takes its time from the new fragment, 180000 / 90000 = 2 s, and no
    // discontinuity is announced. With true, one is announced although the format has stayed the
    // same.
    rig.processor.resetDisconBox(false);
    EXPECT_EQ(UuidsFor(rig, track, 180000), std::vector{auxInfo(2000, 2000000000, 0)});
    rig.processor.resetDisconBox(true);
    EXPECT_EQ(UuidsFor(rig, track), (std::vector{discon, auxInfo(2000, 0, 0)}));
    // Four sets of initialisation data went in, but the stream carries a single 'moov'; the later
    // changes show in the 'uuid' boxes.
    EXPECT_EQ(FindBoxes(rig.pulled, "moov").size(), 1u);
}

TEST(UuidBoxes, Audio)
{
    MediaRig rig(StreamType::Audio);
    TrackSpec track{"soun", {AudioSampleEntry()}, 2, 44100, 1024};
    const auto auxInfo = [](uint32_t bandwidth) {
        // Audio leaves the first 16 bytes, where video has its track, bandwidth and ratios, at
        // zero and uses the next 8 for its own track and bandwidth.
        return kAuxInfo + Zeros(16) + U32(2) + U32(bandwidth) + U32(3) + U32(0) + Zeros(18);
    };
    const auto discon = [](const std::string& info, const std::string& format) {
        return kDiscon + U32(0xFFFFFFFF) + U32(2) + U32(3) + U8(0x10) + U32(44100) + U32(22050) + U16(6) + U16(16) +
               Zeros(6) + U32(static_cast<uint32_t>(info.size())) + info + U16(0) + format + U32(1024);
    };
    // An 'esds' nests MPEG-4 descriptors: tag 3 with an ES id, tag 4 with 13 fixed bytes, then tag
    // 5 with the decoder's specific info. `esFields` starts with the flags byte that says which
    // optional fields follow, and `info` brings its own length bytes.
    const auto esds = [](const std::string& esFields, const std::string& info) {
        return FullBox("esds", 0, 0, FromHex("03 19 0001") + esFields + FromHex("04 11") + Zeros(13) + U8(5) + info);
    };
    UuidsFor(rig, track);
    rig.segment.bandwidth = 64000;
    EXPECT_EQ(UuidsFor(rig, track), std::vector{auxInfo(64000)}) << "another bandwidth is no new format";

    const std::string longInfo(129, 'i');
    // Descriptor lengths hold 7 bits per byte, and a set top bit means that more follow: 80 80 80
    // 02 is 2, and 81 01 is 128 + 1 = 129. Flags E0 announce a 2-byte dependency, a counted URL
    // and a 2-byte clock reference, all to be skipped. In the third case the length 7F (127) would
    // fit into the 'free' box behind, but it leaves the 'esds', so the info must be empty.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"mp4a", esds(U8(0), FromHex("80 80 80 02 1190")), discon(FromHex("1190"), "mp4a")},
        {"mp4a", esds(FromHex("E0 0002 03") + "url" + U16(3), FromHex("81 01") + longInfo), discon(longInfo, "mp4a")},
        {"mp4a", esds(U8(0), FromHex("7F 1190")) + Box("free", Zeros(200)), discon("", "mp4a")},
        {"enca", Sinf("ec-3"), discon("", "ec-3") + kTenc},
    };
    for (const auto& [type, children, expected] : cases) {
        // The entry's rate of 22050 differs from the track's timescale of 44100, so a mix-up of
        // the two fields would show.
        track.sampleEntries = {AudioSampleEntry(type, children, 6, 22050)};
        EXPECT_EQ(UuidsFor(rig, track), (std::vector{expected, auxInfo(64000)}));
    }
}

TEST(UuidBoxes, Subtitles)
{
    MediaRig rig(StreamType::Text);
    const TrackSpec track{"subt", {Box("stpp", Zeros(8))}};
    const std::string auxInfo = kAuxInfo + Zeros(50);
    EXPECT_EQ(UuidsFor(rig, track), std::vector{auxInfo});
    EXPECT_EQ(UuidsFor(rig, track), std::vector{auxInfo});
    rig.Seek();
    // Unlike video and audio, subtitles get the box only after a seek. Its 45 zero bytes are as
    // long as the audio layout with empty info.
    EXPECT_EQ(UuidsFor(rig, track), (std::vector{kDiscon + Zeros(45), auxInfo}));
}

TEST(SampleDescriptions, TheOneInUseOrAProtectedOneComesFirst)
{
    // The fragment's index follows its entry.
    struct Case {
        std::vector<std::string> types;
        uint32_t index;
        bool isProtected;
        std::vector<size_t> order;
        uint32_t newIndex;
    };
    // The entry that the fragment uses moves to the front. With protection signalled a protected
    // entry must lead: the one in use if it is protected, otherwise the last protected one, as in
    // {2, 0, 1}. With no protected entry the one in use leads again. Indexes count from 1; one
    // that names no entry, such as 3 of 2, leaves both the order and itself unchanged.
    const Case cases[] = {
        {{"avc1", "avc3", "hvc1"}, 3, false, {2, 0, 1}, 1},
        {{"avc1", "encv"}, 1, false, {0, 1}, 1},
        {{"avc1", "encv"}, 1, true, {1, 0}, 2},
        {{"mp4a", "enca", "enca"}, 1, true, {2, 0, 1}, 2},
        {{"mp4a", "enca", "enca"}, 2, true, {1, 0, 2}, 1},
        {{"avc1", "avc3"}, 2, true, {1, 0}, 1},
        {{"avc1", "avc3"}, 3, false, {0, 1}, 3},
        {{"avc1", "avc3"}, 0x80000000, false, {0, 1}, 0x80000000},
    };
    for (const Case& c : cases) {
        const bool isAudio = c.types[0] == "mp4a";
        TrackSpec track{isAudio ? "soun" : "vide", {}};
        // Each entry is one byte longer than the one before, which tells the two 'enca' entries
        // apart.
        for (const std::string& type : c.types)
            track.sampleEntries.push_back(Box(type, Zeros(track.sampleEntries.size())));
        TrackSpec reordered{track.handler, {}};
        for (size_t i : c.order) reordered.sampleEntries.push_back(track.sampleEntries[i]);

        MediaRig rig(isAudio ? StreamType::Audio : StreamType::Video);
        rig.segment.contentProtections.resize(c.isProtected);
        rig.Init(InitSegment(track));
        const std::vector<Mp4Box> out = SplitBoxes(rig.Media(Fragment({{"sample"}, 0, 1, c.index})));
        const char* stsd = "moov/trak/mdia/minf/stbl/stsd";
        EXPECT_EQ(FindBoxes(out.at(1).bytes, stsd).at(0).bytes, FindBoxes(InitSegment(reordered), stsd).at(0).bytes)
            << "case " << &c - cases;
        EXPECT_EQ(out.at(3).bytes + out.at(4).bytes, Fragment({{"sample"}, 0, 1, c.newIndex}));
    }
}

TEST(SampleDescriptions, EachFragmentKeepsItsOwn)
{
    const TrackSpec track{"vide",
                          {VideoSampleEntry("avc1", Box("avcC", "ONE")), VideoSampleEntry("avc1", Box("avcC", "TWO"))}};
    // Flag 0x2 of 'tfhd' says that a description index is present, and 0x1 of 'trun' that a data
    // offset is. The offset counts from the start of 'moof' to the sample: 92 bytes of boxes plus
    // the 8-byte 'mdat' header, and 4 more with an index.
    const auto fragment = [](uint32_t flags, const std::string& index, const std::string& sample) {
        const std::string traf = Box(
            "traf", FullBox("tfhd", 0, flags, U32(1) + index) + FullBox("tfdt", 1, 0, U64(0)) +
                        FullBox("trun", 0, 0x201, U32(1) + U32(100 + static_cast<uint32_t>(index.size())) + U32(1)));
        return Box("moof", FullBox("mfhd", 0, 0, U32(1)) + traf) + Box("mdat", sample);
    };
    const std::string first = fragment(0x20002, U32(2), "a");
    ASSERT_EQ(SplitBoxes(first)[0].bytes.size() + 8, 104u);

    MediaRig rig;
    rig.Init(InitSegment(track));
    for (const std::string& bytes : {first, fragment(0x20002, U32(1), "b"), fragment(0x20000, "", "c")})
        rig.Media(bytes);
    const std::string& stream = rig.pulled;
    const char* stsd = "moov/trak/mdia/minf/stbl/stsd";
    const TrackSpec reordered{"vide", {track.sampleEntries[1], track.sampleEntries[0]}};
    EXPECT_EQ(FindBoxes(stream, stsd).at(0).bytes, FindBoxes(InitSegment(reordered), stsd).at(0).bytes);
    std::vector<uint64_t> indexes;
    for (const Mp4Box& tfhd : FindBoxes(stream, "moof/traf/tfhd"))
        if (tfhd.bytes.size() == 20) indexes.push_back(ReadField(tfhd.bytes, 16, 4));
    EXPECT_EQ(indexes, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(ReadField(FindBoxes(stream, "moov/mvex/trex").at(0).bytes, 16, 4), 2u)
        << "the default, which the third uses";
}

}  // namespace
}  // namespace mediatest
