// What the engine learns from the boxes: sample tables, segment indexes, events, reference times and brands.
#include <gmock/gmock.h>

#include <functional>

#include "MediaRig.h"
#include "media/BoxFields.h"
#include "media/BoxWriter.h"
#include "support/Mp4Media.h"

namespace mediatest {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

// The optional 'tfhd' fields must come in the order of their flag bits and match `flags`, since
// nothing here checks the two against each other.
std::string Traf(uint32_t trackId, uint32_t flags, const std::string& tfhdFields, const std::string& children)
{
    return Box("traf", FullBox("tfhd", 0, flags, U32(trackId) + tfhdFields) + children);
}

// Copies the table, so that it outlives a rig that the caller built just for it. Without a table
// the answer is an empty one, with a sample count of 0.
SampleEntry TableOf(MediaRig& rig, StreamType type)
{
    SampleEntry* table = nullptr;
    return rig.processor.GetSampleEntryInfo(type, &table) ? *table : SampleEntry{};
}

TEST(BoxFields, ReadAcrossTheEndOfARingWithoutTakingBytes)
{
    using namespace mp4parser;
    Dashcommon::ByteRing ring(20);
    const std::string bytes = "moov" + U64(0x100000002) + "data";
    // Leaves one byte near the end of the ring, so that the 16 bytes pushed next run over that
    // end. The last PopFront then takes the one byte before them.
    ring.PushBack(Zeros(15).data(), 15);
    ring.PopFront(14, nullptr);
    ring.PushBack(bytes.data(), 16);
    ring.PopFront();

    auto cursor = ring.Begin();
    EXPECT_EQ(get_word_swap(cursor), 0x766F6F6Du);
    EXPECT_EQ(get_long(cursor), 4294967298u);
    uint8_t data[4];
    get_data(sizeof data, cursor, data);
    const uint8_t* pointer = data;
    // get_flag leaves the pointer where it is, so the 24 bits begin with 'd' again: 0x64, 0x61,
    // 0x74.
    EXPECT_EQ(get_flag(pointer), 'd');
    EXPECT_EQ(get_bit24(pointer), 0x646174u);
    EXPECT_EQ(ring.GetString(), bytes);
}

TEST(BoxWriter, NestsBoxesAndStartsOver)
{
    mp4parser::BoxWriter child, parent;
    child.BeginFullBox(FourCC("mfhd"), 1, 0x020304);
    child.AddData(4);
    child.EndBox();
    // A box that is begun but not ended is dropped by the next BeginBox; boxes nest through
    // AddChildBox, with a writer for each level.
    parent.BeginBox(FourCC("gone"));
    parent.BeginBox(FourCC("moof"));
    parent.AddChildBox(child);
    EXPECT_EQ(ByteSpan(parent.EndBox()).AsText(), Box("moof", FullBox("mfhd", 1, 0x020304, Zeros(4))));
}

TEST(SampleTable, ListsEveryTrunOfEachTrackAtItsPlaceInTheSegment)
{
    const TrackSpec video{"vide", {VideoSampleEntry()}, 1, 30000, 1001};
    const TrackSpec audio{"soun", {AudioSampleEntry()}, 2, 0, 20};  // falls back on the movie's timescale
    const uint32_t nonSync = 0x00010000, dependent = 0x01000000;
    // The 'tfhd' gives a default size of 10 and marks samples as non-sync. The first run (0x5)
    // overrides the mark for its first sample, the second (0xF00) brings a duration, size and
    // flags of its own, and the third (0x1) starts 16 bytes before the 'moof'.
    const std::string videoTraf =
        Traf(1, 0x30, U32(10) + U32(nonSync),
             FullBox("trun", 0, 0x5, U32(2) + U32(500) + U32(0)) +
                 FullBox("trun", 0, 0xF00, U32(1) + U32(3000) + U32(7) + U32(dependent) + U32(0)) +
                 FullBox("trun", 0, 0x1, U32(1) + U32(static_cast<uint32_t>(-16))));
    const auto audioTraf = [&](uint32_t flags, const std::string& base) {
        return Traf(2, 0x30 | flags, base + U32(4) + U32(nonSync), FullBox("trun", 0, 0x1, U32(2) + U32(100)));
    };

    // The tables come as soon as the 'moof' has been read: these samples are nowhere, and the stream then fails.
    const auto tablesOf = [&](StreamType type, const std::string& moof) {
        MediaRig rig(type);
        rig.Init(InitSegment(video, Trak(audio) + Box("mvex", Trex(audio))));
        rig.Next(segment_type_t::Media);
        // The 'styp' takes 8 + 1192 bytes, so the 'moof' begins at 1200 in the segment.
        EXPECT_EQ(rig.Process(Box("styp", Zeros(1192)) + moof), kProcessSampleTableReady);
        return std::pair{TableOf(rig, StreamType::Video), TableOf(rig, StreamType::Audio)};
    };
    const auto [videoTable, audioTable] = tablesOf(StreamType::Video, Box("moof", videoTraf + audioTraf(0, "")));
    // The first run starts at 1200 + 500 and the third at 1200 - 16; the second has no offset and
    // goes on at 1720. A duration of 1001/30000 s is cut to 33366 us, 3000/30000 s is 100000, and
    // the sum is 200098.
    EXPECT_THAT(videoTable, FieldsAre(4, 37, 200098, ElementsAre(10, 10, 7, 10), ElementsAre(1700, 1710, 1720, 1184),
                                      ElementsAre(33366, 33366, 100000, 33366), ElementsAre(1, 0, 0, 0)));
    // Without a base the audio 'traf' counts from where the video's last run ended, 1184 + 10, and
    // so begins at 1294. Its samples are listed as sync although their flags say otherwise.
    EXPECT_THAT(audioTable, FieldsAre(2, 8, 40000, ElementsAre(4, 4), ElementsAre(1294, 1298),
                                      ElementsAre(20000, 20000), ElementsAre(1, 1)));

    // With flag 0x20000 the count is from the 'moof': 1200 + 100.
    EXPECT_THAT(tablesOf(StreamType::Video, Box("moof", videoTraf + audioTraf(0x20000, ""))).second.offsets,
                ElementsAre(1300, 1304));
    const auto [noVideo, explicitBase] = tablesOf(StreamType::Audio, Box("moof", audioTraf(0x1, U64(5000))));
    // An explicit base counts from the start of the segment, not from the 'moof'.
    EXPECT_THAT(explicitBase.offsets, ElementsAre(5100, 5104));
    EXPECT_EQ(noVideo.sampleCount, 0u);
}

TEST(SampleTable, EachDescribesTheLastTrafOfItsTrack)
{
    const TrackSpec audio{"soun", {AudioSampleEntry()}, 2};
    CDashMp4Parser parser(nullptr);
    parser.SetDataType(FourCC("vide"));
    const auto read = [&](const std::string& box) {
        return parser._ProcessBoxData({box.size(), FourCC(box.substr(4, 4))}, ByteSpan(box));
    };
    const auto traf = [](uint32_t trackId) { return Traf(trackId, 0, "", FullBox("trun", 0, 0x200, U32(1) + U32(5))); };
    ASSERT_EQ(read(SplitBoxes(InitSegment({}, Trak(audio) + Box("mvex", Trex(audio)))).at(1).bytes), kProcessOk);
    ASSERT_EQ(read(Box("moof", traf(1) + traf(2))), kProcessOk);
    // Two 'traf's of one track in a 'moof' do not add up: the table holds the one sample of the
    // last. Track 2 keeps its table from the 'moof' before.
    ASSERT_EQ(read(Box("moof", traf(1) + traf(1))), kProcessOk);
    EXPECT_EQ(parser.Fragments().at(0).samples.sampleCount, 1u);
    EXPECT_EQ(parser.Fragments().at(1).samples.sampleCount, 1u) << "no 'tfhd' of the second 'moof' named it";
}

TEST(SampleTable, AMoofThatCannotBeListedStillPasses)
{
    // In turn: a track without a 'trex' next to a 'traf' without runs, a sample count too high for
    // a table, and a 'tfdt' of version 1 with 4 of its 8 bytes.
    const std::pair<std::string, const char*> cases[] = {
        {Traf(9, 0, "", FullBox("trun", 0, 0, U32(1))) + Traf(1, 0, "", ""), "ERROR cannot find track in the trex"},
        {Traf(1, 0, "", FullBox("trun", 0, 0, U32(0xFFFFFFFF))), "too many samples"},
        {Traf(1, 0, "", FullBox("tfdt", 1, 0, U32(0))), "readTFDT, buffer underflow"},
    };
    MediaRig rig;
    rig.Init(InitSegment());
    for (const auto& [children, line] : cases) {
        // Fills the table first, so that a count of 0 afterwards shows that the old one was
        // emptied.
        rig.Media(Fragment());
        const LogCapture log;
        EXPECT_EQ(rig.Media(Box("moof", children)), Box("moof", children));
        EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_EQ(TableOf(rig, StreamType::Video).sampleCount, 0u) << line;
    }
}

// What such a box says cannot be rewritten or handed out: the stream fails, and nothing of the box comes out.
TEST(DamagedBoxes, WhoseContentLiesBeyondThemEndTheStream)
{
    const std::string tenc = FullBox("tenc", 0, 0, Zeros(3) + U8(8) + Zeros(16));
    const std::string encv = VideoSampleEntry("encv", Box("sinf", Box("frma", "avc1") + Box("schi", tenc)));
    const std::string saiz = FullBox("saiz", 0, 0, U8(0) + U32(3) + Zeros(2));
    const auto senc = [](uint32_t flags, const std::string& entries) {
        return FullBox("senc", 0, flags, U32(2) + entries);
    };
    // With the vectors of 8 bytes that 'tenc' declares, an entry with one subsample takes 8 + 2 +
    // 6 = 16 bytes. Cutting one byte off the second leaves the pair at 31 of 32.
    const std::string twoIvs = Zeros(16), subsamples = Zeros(8) + U16(1) + Zeros(6);
    const TrackSpec audio{"soun", {AudioSampleEntry()}, 2};
    struct Case {
        const char* name;
        TrackSpec track = {};
        std::string moovExtra = {};
        std::string moofExtra = {};  // none for damaged initialisation
        uint32_t fragmentTrackId = 1;
    };
    const Case cases[] = {
        {"TrakSmallerThanItsHeader", {}, U32(4) + "trak"},
        {"StsdCountBeyondItsEntries", {"vide", {VideoSampleEntry(), U32(100) + "avc1"}}},
        {"ChildBeyondItsParent", {}, U32(100) + "free"},
        {"HeaderBeyondTheMoov", {}, "end"},
        {"InitialisationOfAnotherKind", {"soun", {AudioSampleEntry()}}},
        {"TrafSmallerThanItsHeader", {}, {}, U32(4) + "traf"},
        {"TrunCountBeyondItsBox", {}, {}, FullBox("trun", 0, 0x200, U32(2) + U32(5))},
        {"TfhdFlagsBeyondItsBox", {}, {}, Traf(1, 0x8, "", "")},
        {"SaizCountBeyondItsBox", {}, {}, saiz},
        {"SaioCountBeyondItsBox", {}, {}, FullBox("saio", 0, 0, U32(2) + U32(0))},
        {"SencSubsamplesBeyondItsBox", {}, {}, senc(2, U16(0))},
        {"SencVectorsBeyondItsBox", {"vide", {encv}}, {}, senc(0, Zeros(15))},
        {"SencSubsampleEntriesBeyondItsBox", {"vide", {encv}}, {}, senc(2, subsamples + subsamples.substr(1))},
        {"MoofWithoutTheStreamsTrack", {}, {}, Box("free"), 9},
        {"MoofOnlyOfATrackOfAnotherType", {}, Trak(audio) + Box("mvex", Trex(audio)), Box("free"), 2},
    };
    for (const Case& test : cases) {
        MediaRig rig;
        const std::string init = InitSegment(test.track, test.moovExtra);
        rig.Next(segment_type_t::Initialization);
        const int initResult = rig.Feed(init);
        if (test.moofExtra.empty()) {
            // Damaged initialisation is refused with nothing let through, not even its 'ftyp'.
            EXPECT_EQ(initResult, kProcessInvalidBox) << test.name;
            EXPECT_EQ(rig.pulled, "") << test.name;
            continue;
        }
        const std::string fragment = Fragment({{"sample"}, 0, test.fragmentTrackId, 1, test.moofExtra});
        EXPECT_EQ(ExtractSamples(rig.Media(Fragment())), ExtractSamples(init + Fragment())) << test.name;
        rig.Next(segment_type_t::Media);
        EXPECT_EQ(rig.Feed(fragment + Fragment()), kProcessInvalidBox) << test.name;
        // The failure lasts: a sound fragment afterwards is refused as well.
        EXPECT_EQ(rig.Feed(Fragment()), kProcessInvalidBox) << test.name;
        EXPECT_EQ(BoxTypes(rig.pulled), "ftyp moov uuid moof mdat") << test.name;
    }

    // Each is sound when the box holds what it declares.
    MediaRig rig;
    rig.Init(InitSegment({"vide", {encv}}));
    rig.Media(Fragment());
    const std::string soundSaiz = FullBox("saiz", 0, 0, U8(0) + U32(3) + Zeros(3));
    for (const std::string& box : {soundSaiz, senc(2, subsamples + subsamples), senc(0, twoIvs)})
        EXPECT_EQ(rig.Media(Fragment({{"s"}, 0, 1, 1, box})), Fragment({{"s"}, 0, 1, 1, box}));
}

TEST(SampleEncryption, TakesEachSamplesVectorLengthFromItsGroup)
{
    // An entry is 2 leading bytes, the protected flag, the vector size and a key id of 16 bytes;
    // with vector size 0 a constant vector follows, led by its length.
    const auto seig = [](uint8_t vectorSize, const std::string& constant = {}) {
        return Zeros(2) + U8(1) + U8(vectorSize) + Zeros(16) + constant;
    };
    const auto sgpd = [](const std::string& entry) {
        return FullBox("sgpd", 1, 0, "seig" + U32(static_cast<uint32_t>(entry.size())) + U32(1) + entry);
    };
    // Version 0 gives no entry's length: a constant vector must be read to find the next.
    const auto sgpd0 = [](const std::string& entries, uint32_t count) {
        return FullBox("sgpd", 0, 0, "seig" + U32(count) + entries);
    };
    // Puts the first `samples` samples into the group of description `index`. From 0x10001 on the
    // index means a description in the same 'traf', below that one in the track's 'stbl'.
    const auto sbgp = [](uint32_t samples, uint32_t index) {
        return FullBox("sbgp", 0, 0, "seig" + U32(1) + U32(samples) + U32(index));
    };
    const auto sbgp1 = [](uint32_t samples, uint32_t index) {
        return FullBox("sbgp", 1, 0, "seig" + U32(1) + U32(1) + U32(samples) + U32(index));  // and its parameter
    };
    // Two samples with one subsample each. The vectors are of 0xFF, which read as a subsample count runs far beyond.
    const auto senc = [](size_t first, size_t second) {
        const auto entry = [](size_t vector) { return std::string(vector, '\xff') + U16(1) + U16(2) + U32(3); };
        return FullBox("senc", 0, 2, U32(2) + entry(first) + entry(second));
    };
    // A large 'moof' of one-sample runs and empty boxes, each of which would be weighed against all the runs. The
    // decryptor reads one 'senc' of a 'traf', and it might be the one that was not checked: a second is refused.
    constexpr uint32_t kMany = 20000;
    std::string runs, emptySencs;
    for (uint32_t i = 0; i < kMany; ++i) {
        // A run of one sample with index 0, so outside the groups, where the track's default
        // applies.
        runs += U32(1) + U32(0);
        emptySencs += FullBox("senc", 0, 0, U32(0));
    }
    const std::string manyRuns = FullBox("sbgp", 0, 0, "seig" + U32(kMany) + runs);
    const auto tenc = [](uint8_t vectorSize) {
        return FullBox("tenc", 0, 0, Zeros(2) + U8(1) + U8(vectorSize) + Zeros(16));
    };
    const std::string encv = VideoSampleEntry("encv", Box("sinf", Box("frma", "avc1") + Box("schi", tenc(8))));
    // Muxed: each 'traf' is read by its own track's defaults.
    const TrackSpec audio{
        "soun", {AudioSampleEntry("enca", Box("sinf", Box("frma", "mp4a") + Box("schi", tenc(16))))}, 2};
    const std::string audioTraf = Traf(2, 0, "", FullBox("trun", 0, 0x200, U32(1) + U32(0))) +
                                  FullBox("senc", 0, 2, U32(1) + std::string(16, '\xff') + U16(1) + U16(2) + U32(3));
    struct Case {
        const char* name;
        std::string stblExtra;
        std::string trafExtra;
        bool isSound;
        std::string moofExtra = {};
    };
    // A sample outside the group falls back on the default of 8, as the second one of senc(16, 8)
    // does. In the old description the second entry is found by stepping over the 20 + 17 bytes of
    // the first. Vectors of 12 bytes, or an index without a description, are refused.
    const Case cases[] = {
        {"GroupOfTheFragment", "", sbgp(2, 0x10001) + sgpd(seig(16)) + senc(16, 16), true},
        {"GroupOfTheTrack", sgpd(seig(16)), sbgp(2, 1) + senc(16, 16), true},
        {"GroupsAfterTheSenc", "", senc(16, 16) + sgpd(seig(16)) + sbgp(2, 0x10001), true},
        {"SecondSampleOutsideTheGroup", "", sbgp(1, 0x10001) + sgpd(seig(16)) + senc(16, 8), true},
        {"ConstantVector", "", sbgp(2, 0x10001) + sgpd(seig(0, U8(16) + Zeros(16))) + senc(0, 0), true},
        {"AfterAConstantVectorInAnOldDescription", "",
         sbgp(2, 0x10002) + sgpd0(seig(0, U8(16) + Zeros(16)) + seig(16), 2) + senc(16, 16), true},
        {"GroupingTypeParameter", "", sbgp1(2, 0x10001) + sgpd(seig(16)) + senc(16, 16), true},
        {"TheTracksDefault", "", senc(8, 8), true},
        {"NeitherTheGroupNorTheDefault", "", sbgp(2, 0x10001) + sgpd(seig(16)) + senc(12, 12), false},
        {"AGroupWithoutDescription", "", sbgp(2, 0x10002) + sgpd(seig(16)) + senc(16, 16), false},
        {"AGroupWithoutAnySgpd", "", sbgp(2, 0x10001) + senc(0, 0), false},
        {"TwoProtectedTracksInOneMoof", "", senc(8, 8), true, audioTraf},
        {"ManyRunsOutsideTheGroups", "", manyRuns + senc(8, 8), true},
        {"TwoSencs", "", senc(8, 8) + senc(8, 8), false},
        {"ManySencsAgainstManyRuns", "", manyRuns + emptySencs, false},
    };
    for (const Case& test : cases) {
        TrackSpec track{"vide", {encv}};
        track.stblExtra = test.stblExtra;
        MediaRig rig;
        rig.Init(InitSegment(track, Trak(audio) + Box("mvex", Trex(audio))));
        FragmentSpec spec{{"first", "second"}};
        spec.trafExtra = test.trafExtra;
        spec.moofExtra = test.moofExtra;
        const std::string fragment = Fragment(spec);
        rig.Next(segment_type_t::Media);
        const LogCapture log;
        EXPECT_EQ(rig.Feed(fragment) == kProcessInvalidBox, !test.isSound) << test.name;
        EXPECT_EQ(log.Contains("readSENC, "), !test.isSound) << test.name;
        // Accepted fragments come out byte for byte; of refused ones not even the 'moof' does.
        EXPECT_EQ(FindBoxes(rig.pulled, "moof").size(), test.isSound ? 1u : 0u) << test.name;
        if (test.isSound) {
            EXPECT_THAT(rig.pulled, testing::EndsWith(fragment)) << test.name;
        }
    }
}

// The bound holds for the records of each box by itself, whatever room the boxes before it left in their lists.
TEST(DamagedBoxes, WhoseRecordsOutgrowTheirBoundEndTheStreamAlsoAfterSmallerOnes)
{
    // A record for each 'traf'. Its list doubles, so that so many fit, and one more does not.
    size_t fitting = 4;
    while (2 * fitting * sizeof(TrafProtection) <= kMaxHeldSize) fitting *= 2;
    // `fitting` is the largest of 4, 8, 16 and so on whose records stay within kMaxHeldSize. The
    // loop counts from 1, as the fragment has a 'traf' of its own.
    const auto withTrafs = [](size_t count) {
        FragmentSpec spec;
        for (size_t i = 1; i < count; ++i) spec.moofExtra += Box("traf");
        return Fragment(spec);
    };
    const std::string tooMany = withTrafs(fitting + 1);
    for (const bool afterAFittingOne : {false, true}) {
        MediaRig rig;
        rig.Init(InitSegment());
        if (afterAFittingOne) rig.Media(withTrafs(fitting));
        rig.Next(segment_type_t::Media);
        EXPECT_EQ(rig.Feed(tooMany), kProcessInvalidBox) << afterAFittingOne;
    }
}

// Whatever their offsets count from, a fragment's samples must lie inside the 'mdat' after it, or none of it comes out.
TEST(DamagedBoxes, SamplesOutsideTheirMdatEndTheStreamBeforeTheirMoof)
{
    constexpr uint32_t kPayload = 20;
    const std::string before = Box("styp", Zeros(92));  // the 'moof' begins 100 bytes into the segment
    // The sample count is worked out from the fields: their number, less the data offset if flag 1
    // says there is one. This holds as long as a sample has a size and nothing else.
    const auto trun = [](uint32_t flags, std::vector<uint32_t> fields) {
        std::string payload = U32(static_cast<uint32_t>(fields.size() - ((flags & 1) ? 1 : 0)));
        for (uint32_t field : fields) payload += U32(field);
        return FullBox("trun", 0, flags, payload);
    };
    constexpr uint32_t kOffset = 0x201, kSizes = 0x200;  // 'trun' flags: a data offset and sample sizes, or sizes
    // The trafs' offsets count from `moofEnd`, the byte after the 'moof' and so the 'mdat''s first.
    using Moof = std::function<std::string(uint32_t moofEnd)>;
    // Samples that are not listed, for their number or for want of a timescale, must lie inside all the same.
    struct Case {
        const char* name;
        Moof moof;
        bool isSound;
        uint32_t timescale = 1000;
    };
    // The data offset counts from the 'moof' at 100 and skips the 8 bytes of the 'mdat' header;
    // `shift` moves it off the first payload byte. Sizes 5 and 15 fill the payload of 20 exactly,
    // 5 and 16 are one byte over. 0xFFFFFFFF and 5 would add up to 4 in 32 bits and seem to fit.
    const auto fromMoof = [&](uint32_t tfhdFlags, int32_t shift, std::vector<uint32_t> sizes) -> Moof {
        return [=](uint32_t moofEnd) {
            std::vector<uint32_t> fields = sizes;
            fields.insert(fields.begin(), static_cast<uint32_t>(static_cast<int32_t>(moofEnd - 100 + 8) + shift));
            return Traf(1, tfhdFlags, "", trun(kOffset, fields));
        };
    };
    // The base counts from the start of the segment and the run has no offset of its own, so a
    // shift of 1 pushes the last of the 20 bytes out.
    const auto fromBase = [&](uint32_t shift, uint32_t size) -> Moof {
        return [=](uint32_t moofEnd) { return Traf(1, 1, U64(moofEnd + 8 + shift), trun(kSizes, {size})); };
    };
    // The first 'traf' takes 5 bytes. The second has neither base nor offset and goes on behind
    // them, with 15 bytes left to it.
    const auto following = [&](uint32_t second) -> Moof {
        return [=](uint32_t moofEnd) { return fromMoof(0, 0, {5})(moofEnd) + Traf(1, 0, "", trun(kSizes, {second})); };
    };
    const Case cases[] = {
        {"EndingAtTheMdatsEnd", fromMoof(0x20000, 0, {5, kPayload - 5}), true},
        {"OneByteBeyond", fromMoof(0x20000, 0, {5, kPayload - 4}), false},
        {"BeginningInTheMdatsHeader", fromMoof(0x20000, -1, {5}), false},
        {"BeforeTheMoof", fromMoof(0x20000, -0x1000, {5}), false},
        {"WithoutABase", fromMoof(0, 0, {kPayload}), true},
        {"SizesThatWrapAround32Bits", fromMoof(0, 0, {0xFFFFFFFF, 5}), false},
        {"FromAnExplicitBase", fromBase(0, kPayload), true},
        {"FromAnExplicitBaseBeyond", fromBase(1, kPayload), false},
        {"SecondTrafAfterTheFirst", following(kPayload - 5), true},
        {"SecondTrafBeyond", following(kPayload - 4), false},
        {"WithoutATimescale", fromMoof(0x20000, 0, {5, kPayload - 5}), true, 0},
        {"WithoutATimescaleBeyond", fromMoof(0x20000, 0, {5, kPayload - 4}), false, 0},
        {"MoreThanMayBeListedBeyond",
         [&](uint32_t moofEnd) {
             // The run begins at the first payload byte and would need 1048576 bytes where there
             // are 20. With the samples too many for a table, the check cannot rest on one.
             constexpr uint32_t kSamples = 1 << 20;  // of a byte each, by the track's default
             return Traf(1, 0x20010, U32(1), FullBox("trun", 0, 1, U32(kSamples) + U32(moofEnd - 100 + 8)));
         },
         false},
    };
    for (const Case& test : cases) {
        for (const bool followsInitialisation : {true, false}) {
            const std::string trial = std::string(test.name) + (followsInitialisation ? " first" : " later");
            MediaRig rig;
            std::string init = InitSegment({"vide", {VideoSampleEntry()}, 1, test.timescale});
            // A track without a timescale falls back on the movie's, so that one is patched too.
            // It stands 16 bytes after the start of the name: 4 of name, 4 of version and flags,
            // and two times of 4 each.
            init.replace(init.find("mvhd") + 16, 4, U32(test.timescale));
            rig.Init(init);
            if (!followsInitialisation) rig.Media(Fragment());
            // The length does not depend on the offsets inside, so a 'moof' built with 0 gives the
            // size needed for the real one.
            const size_t moofSize = Box("moof", test.moof(0)).size();
            const std::string fragment =
                Box("moof", test.moof(static_cast<uint32_t>(100 + moofSize))) + Box("mdat", Zeros(kPayload));
            const size_t moofsBefore = FindBoxes(rig.pulled, "moof").size();
            rig.Next(segment_type_t::Media);
            EXPECT_EQ(rig.Feed(before + fragment) == kProcessInvalidBox, !test.isSound) << trial;
            if (test.isSound) {
                EXPECT_THAT(rig.pulled, testing::EndsWith(fragment)) << trial;
            } else {
                EXPECT_EQ(FindBoxes(rig.pulled, "moof").size(), moofsBefore) << trial;
            }
        }
    }
}

TEST(DamagedBoxes, AMediaSegmentWithoutMoofEndsTheStreamBeforeItsSamples)
{
    MediaRig rig;
    rig.Init(InitSegment());
    rig.Media(Fragment());
    const size_t before = rig.pulled.size();
    rig.Next(segment_type_t::Media);
    EXPECT_EQ(rig.Feed(Box("styp") + Box("mdat", "sample")), kProcessInvalidBox);
    EXPECT_EQ(rig.pulled.size(), before);
    EXPECT_EQ(rig.input.GetString(), Box("mdat", "sample")) << "the refused header is still in the ring";

    // One that ends without either can only be told at its end.
    MediaRig other;
    other.Init(InitSegment());
    other.Next(segment_type_t::Media);
    other.Feed(Box("styp") + Box("free"));
    // The segment is over but no 'moof' has come, so the processor still waits; the sound fragment
    // below ends that.
    EXPECT_TRUE(other.processor.AwaitsBytes());
    other.Media(Fragment());
    EXPECT_FALSE(other.processor.AwaitsBytes());
}

TEST(SampleTable, ListsNoMoreSamplesThanBytesHaveCome)
{
    constexpr uint32_t kSamples = 100000;
    const std::string moof = Box("moof", Traf(1, 0, "", FullBox("trun", 0, 0, U32(kSamples))));
    MediaRig rig;
    rig.Init(InitSegment());
    // The first has a payload of a byte per sample; the next, and the one after the loop, are
    // bare. Those two are the same box, yet one is listed and the other not, so the limit depends
    // on what went before and not on the box alone. The unlisted one still passes unchanged and
    // just leaves the table empty.
    for (const std::string& bytes : {moof + Box("mdat", Zeros(kSamples)), moof}) {
        rig.Media(bytes);
        EXPECT_EQ(TableOf(rig, StreamType::Video).sampleCount, kSamples);
    }
    EXPECT_EQ(rig.Media(moof), moof);
    EXPECT_EQ(TableOf(rig, StreamType::Video).sampleCount, 0u);
}

TEST(Subtitles, TrexAndTfhdTakeTheIdOfTheTextTrack)
{
    const TrackSpec text{"text", {Box("wvtt", Zeros(8))}, 3};
    MediaRig rig(StreamType::Text);
    // The 'trex' and the fragments carry the default id 1 while the 'trak' has 3, so the samples
    // show up under track 3 only once both are rewritten.
    rig.Init(Box("ftyp") + Box("moov", Trak(text) + Box("mvex", Trex({}))));
    rig.Media(Fragment({{"cue"}}));
    rig.Media(Fragment({{"next"}, 40}));
    EXPECT_THAT(ExtractSamples(rig.pulled), ElementsAre(Mp4Sample{3, 0, 40, "cue"}, Mp4Sample{3, 40, 40, "next"}));
}

TEST(Parser, ReadsABoxHandedToItInPiecesAndRefusesARepeatedTrack)
{
    const std::string moov = Box("moov", Trak({}) + Trak({}));
    CDashMp4Parser parser(nullptr);
    const _SMp4Box box{moov.size(), FourCC("moov")};
    // The first 50 bytes end inside a 'trak', which is no error yet. The second 'trak' repeats id
    // 1 and is refused, and the first stays on the list.
    EXPECT_EQ(parser._ProcessBoxData(box, ByteSpan(moov.data(), 50)), kProcessOk);
    EXPECT_EQ(parser._ProcessBoxData(box, BytesAfter(ByteSpan(moov), 50)), kProcessFail);
    EXPECT_THAT(parser.Tracks(),
                ElementsAre(FieldsAre(1, 1000, FourCC("vide"), 0, testing::Eq(std::nullopt), testing::IsEmpty())));
}

TEST(SegmentIndex, CountsFromTheEndOfTheIndexRange)
{
    MediaRig rig;
    rig.Next(segment_type_t::Index).indexRange = "800-863";
    EXPECT_EQ(rig.Feed(Sidx(1000, {{300, 2000}, {0x80000000 | 400, 2002}})), kProcessOk);
    // The first part begins at 864, the byte after the range, and the second 300 bytes on. The top
    // bit of a reference is not part of the size: 0x80000000 | 400 reads as 400.
    EXPECT_THAT(rig.subSegments,
                ElementsAre(FieldsAre(0, 2000000, 864, 300, false), FieldsAre(2000000, 2002000, 1164, 400, false)));

    rig.Next(segment_type_t::Index);
    // Version 1, with a timescale of 10 and 64-bit fields. The start of 2^32 ticks is 429496729.6
    // s, the first offset of 36 moves the part from 864 to 900, and one tick lasts 100000 us.
    rig.Feed(FullBox("sidx", 1, 0, U32(1) + U32(10) + U64(0x100000000) + U64(36) + U32(1) + U32(5) + U32(1) + U32(0)));
    EXPECT_THAT(rig.subSegments, ElementsAre(FieldsAre(429496729600000, 100000, 900, 5, false)));
}

TEST(SegmentIndex, FoundInAWholeFileLocatesItsInitialisationAndSegments)
{
    const FragmentedMedia media = MakeAudio();
    const std::string file = MakeIndexedFile(media).bytes;
    MediaRig rig(StreamType::Audio);
    rig.Next(segment_type_t::IndexWithoutRange);
    // The first 4000 bytes are enough for the index, and the processor stops at a box edge. What
    // the ring still holds is dropped by the rig in AddSubsegmentData, so the next request starts
    // with an empty ring.
    EXPECT_EQ(rig.Process(file.substr(0, 4000)), kProcessSegmentIndexReady);
    EXPECT_FALSE(rig.processor.IsInsideBox());

    _SegmentEntry* entry = nullptr;
    ASSERT_EQ(rig.processor.GetSegmentEntryInfo(StreamType::Audio, &entry), 1);
    EXPECT_THAT(entry->startsWithSap, ElementsAre(1, 1, 1));

    // One part for the initialisation and one for each of the three segments. Requested one by
    // one, they must give the samples of the whole.
    ASSERT_EQ(rig.subSegments.size(), 4u);
    for (const SubSegment& part : rig.subSegments) {
        const std::string bytes = file.substr(static_cast<size_t>(part.m_offset), static_cast<size_t>(part.m_size));
        part.m_isInitPart ? rig.Init(bytes) : rig.Media(bytes);
    }
    EXPECT_EQ(ExtractSamples(rig.pulled), ExtractSamples(media.Whole()));
    EXPECT_FALSE(rig.processor.HasSidxBoxInfo());
}

TEST(SegmentIndex, ABadOneIsFatalOnlyWhereItIsNeeded)
{
    const std::string sound = Sidx(1000, {{1, 1}});
    // In turn: no fields at all, a timescale of 0, a version of 2 at byte 8, and at byte 30 a
    // count of 5 with one reference present.
    const std::string cases[] = {Box("sidx"), Sidx(0, {{1, 1}}), std::string(sound).replace(8, 1, U8(2)),
                                 std::string(sound).replace(30, 2, U16(5))};
    for (const std::string& sidx : cases) {
        MediaRig rig;
        rig.Next(segment_type_t::Media);
        // In a media segment the index is not needed: the call reports a failure, but reading goes
        // on behind the box and the fragment comes out whole, without the 'sidx'.
        EXPECT_EQ(rig.Process(sidx + Fragment()), kProcessFail);
        rig.Feed("");
        EXPECT_EQ(rig.pulled, Fragment());

        rig.Next(segment_type_t::Index);
        EXPECT_EQ(rig.Process(sidx), kProcessInvalidBox);
        EXPECT_TRUE(rig.subSegments.empty());
    }
}

TEST(InbandEvents, BothVersionsCountFromTheSegmentsStart)
{
    struct Case {
        uint8_t version;
        uint64_t time;
        int64_t mediaTimeOffsetUs;
        uint32_t delta;
    };
    // The segment starts at 10 s. Version 0 gives the delta itself. For version 1 it is time less
    // offset less start: 12500 - 0 - 10000 = 2500, and 2500 + 10000 - 10000 = 2500 with the
    // negative offset. A time before the segment gives 0, and a delta too large for 32 bits gives
    // the highest value.
    const Case cases[] = {{0, 2500, 0, 2500},
                          {1, 12500, 0, 2500},
                          {1, 9999, 0, 0},
                          {1, 1700000012500, 1700000000000000, 2500},
                          {1, 2500, -10000000, 2500},
                          {1, UINT64_MAX, 0, UINT32_MAX}};
    for (const Case& c : cases) {
        MediaRig rig;
        rig.segment.mediaTimeStartUs = 10000000;
        rig.segment.mediaTimeOffsetUs = c.mediaTimeOffsetUs;
        rig.Media(Emsg({"urn:x", "1", "hello", 1000, c.time, 30, 7, c.version}));
        ASSERT_EQ(rig.inbandEvents.size(), 1u);
        EXPECT_THAT(rig.inbandEvents[0],
                    FieldsAre(FieldsAre("urn:x", "1", 1000, c.delta, 30, 7, ElementsAre('h', 'e', 'l', 'l', 'o')),
                              rig.GetCurrentAdaptationSet(rig.type), 10000000));
    }
}

TEST(InbandEvents, EmptyAndBrokenMessagesPassWithoutAnEvent)
{
    MediaRig rig;
    rig.Media(Fragment());
    const std::string boxes = Emsg({"urn:x", "1", ""}) + FullBox("emsg", 0, 0, "unterminated") + Fragment();
    EXPECT_EQ(rig.Media(boxes), boxes);
    EXPECT_TRUE(rig.inbandEvents.empty());
}

TEST(ProducerReferenceTime, IsConvertedFromNtpUnlessTheBoxIsShort)
{
    MediaRig rig;
    // NTP counts from 1900, so 2208988800 s come off: 3900000000 becomes 1691011200. The fraction
    // 2147483648 is half of 2^32 and so 500 ms.
    const std::string ntp = U32(1) + U32(3900000000) + U32(2147483648);
    rig.Media(FullBox("prft", 0, 0, ntp + U32(5)));
    EXPECT_THAT(rig.prft, FieldsAre(1691011200500, 5));
    // Version 1 has a media time of 64 bits and so needs 20 bytes after version and flags; the box
    // with 16 is passed over and leaves the values as they were.
    rig.Media(FullBox("prft", 1, 0, ntp + U64(0x100000000)) + FullBox("prft", 1, 0, Zeros(16)));
    EXPECT_THAT(rig.prft, FieldsAre(1691011200500, 0x100000000));
}

TEST(Brands, OnlyTheMajorBrandMeansCmaf)
{
    MediaRig rig;
    rig.Init(Box("ftyp", "iso6" + U32(0) + "cmfc"));
    EXPECT_FALSE(rig.isCmaf);
    // A 'styp' counts like an 'ftyp', so the flag can still be set after the initialisation.
    rig.Media(Box("styp", "cmf2"));
    EXPECT_TRUE(rig.isCmaf);
}

}  // namespace
}  // namespace mediatest
