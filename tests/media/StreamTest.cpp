// The way of the bytes: what comes out, in which order, and that neither the network's pace nor the host's changes it.
#include <gtest/gtest.h>

#include <thread>

#include "MediaRig.h"
#include "support/Mp4Media.h"

namespace mediatest {
namespace {

constexpr auto kMedia = segment_type_t::Media;

// The name becomes the suffix of the test's name, so gtest needs it unique and free of spaces or
// dashes. A fragmentsPerSegment above 1 puts several 'moof'/'mdat' pairs into one segment.
struct RealCase {
    const char* name;
    StreamType type;
    int fragmentsPerSegment;
};

class RealMedia : public testing::TestWithParam<RealCase> {};

TEST_P(RealMedia, ComesOutTheSameHoweverItIsCutAndRead)
{
    MediaSpec spec;
    spec.bitrateKbps = 40;
    spec.fragmentsPerSegment = GetParam().fragmentsPerSegment;
    const FragmentedMedia media = GetParam().type == StreamType::Video ? MakeVideo(spec) : MakeAudio(spec);
    // Each call builds a rig of its own, so no state passes from one way of cutting to the next
    // and the returned streams can be compared byte for byte.
    const auto play = [&](size_t pieceSize, unsigned pullSize, unsigned outputSize) {
        MediaRig rig(GetParam().type, outputSize);
        rig.pieceSize = pieceSize;
        rig.pullSize = pullSize;
        rig.Init(media.init);
        for (const std::string& segment : media.segments) rig.Media(segment);
        return rig.pulled;
    };

    // The reference run: the largest possible piece size, big pulls and a 1 MiB output. The runs
    // further down are measured against it.
    const std::string stream = play(SIZE_MAX, 1 << 16, 1 << 20);
    // rfind with position 0 can match at the very start alone, so this asks whether the list of
    // types begins so; what follows is left open.
    EXPECT_EQ(BoxTypes(stream).rfind("ftyp moov uuid moof mdat moof mdat", 0), 0u);
    EXPECT_GE(FindBoxes(stream, "moof").size(), size_t(spec.segments * spec.fragmentsPerSegment));
    EXPECT_EQ(ExtractSamples(stream), ExtractSamples(media.Whole()));
    const std::vector<std::string> frames = DecodeFrames(stream);
    // Guards the comparison below, which two empty lists of frames would also pass.
    EXPECT_GE(frames.size(), 60u);
    EXPECT_EQ(frames, DecodeFrames(media.Whole()));

    // Sizes around 8, the length of a plain box header, cut headers just before, at and just after
    // their end. With an output of 64 bytes the stream has to pass through in many small turns.
    // EXPECT_TRUE with == keeps gtest from printing two whole streams on a mismatch.
    for (size_t pieceSize : {1, 2, 3, 7, 8, 9, 100, 1500, 4096})
        for (unsigned pullSize : {5, 333})
            EXPECT_TRUE(play(pieceSize, pullSize, 64) == stream) << pieceSize << " in, " << pullSize << " out";
}

INSTANTIATE_TEST_SUITE_P(, RealMedia,
                         testing::Values(RealCase{"Video", StreamType::Video, 1},
                                         RealCase{"VideoChunks", StreamType::Video, 5},
                                         RealCase{"Audio", StreamType::Audio, 1},
                                         RealCase{"AudioChunks", StreamType::Audio, 4}),
                         [](const auto& test) { return test.param.name; });

TEST(Stream, EachCallStopsAtAMoof)
{
    MediaRig rig;
    EXPECT_EQ(rig.Init(InitSegment()), "");
    rig.Next(kMedia);
    // The first 'moof' is reported as soon as it is read, but nothing can be pulled yet.
    // HasPendingOutput therefore also counts what is held back, not just what lies ready for the
    // host.
    EXPECT_EQ(rig.Process(Fragment() + Fragment() + Fragment()), kProcessSampleTableReady);
    EXPECT_EQ(rig.Pull(), "");
    EXPECT_TRUE(rig.processor.HasPendingOutput());

    // Output trails the reports by one call: three fragments take four calls. The second reports
    // the second 'moof' and lets the first fragment out behind the header boxes, the third does
    // the same one fragment on, and the fourth finds no further 'moof' and releases the last.
    EXPECT_EQ(rig.Process(), kProcessSampleTableReady);
    EXPECT_EQ(BoxTypes(rig.Pull()), "ftyp moov uuid moof mdat");
    EXPECT_EQ(rig.Process(), kProcessSampleTableReady);
    EXPECT_EQ(BoxTypes(rig.Pull()), "moof mdat");
    EXPECT_TRUE(rig.processor.HasPendingOutput());
    EXPECT_EQ(rig.Process(), kProcessNeedInput);
    EXPECT_EQ(BoxTypes(rig.Pull()), "moof mdat");
    EXPECT_FALSE(rig.processor.HasPendingOutput());
    EXPECT_EQ(rig.processor.MP4Process(nullptr, &rig.input, nullptr), kProcessNoSegment);
}

TEST(Stream, HoldsDropsOrPassesEachBox)
{
    const std::vector<Mp4Box> init = SplitBoxes(InitSegment());
    const std::string uuid = Box("uuid", Zeros(16) + "x");
    MediaRig rig;
    rig.pieceSize = 5;
    // Pieces of 5 bytes split each 8-byte header. Of these boxes 'skip', before the 'moov', and
    // 'sidx' are dropped, while 'free', after the 'moov', is kept until the first fragment and
    // comes out in its place.
    rig.Init(init[0].bytes + Box("skip") + init[1].bytes + Box("free") + Sidx(1, {}));
    EXPECT_EQ(BoxTypes(rig.Media(Box("styp") + Sidx(1, {{1, 1}}) + Box("meta") + Fragment())),
              "ftyp moov free meta uuid moof mdat");

    // Once the header is out, these boxes must pass byte for byte, including an empty 'mdat' and
    // boxes with a 64-bit size; comparing the bytes also catches a header rewritten to another
    // form.
    const std::string passing = uuid + Fragment() + LargeBox("mdat", "large") + Box("mdat") + LargeBox("free", "x");
    EXPECT_EQ(rig.Media(init[0].bytes + passing), passing) << "a stray ftyp announces nothing";
    EXPECT_TRUE(rig.subSegments.empty());

    // The segment now brings its own initialisation data. The same 'ftyp' and 'moov' are not sent
    // twice, yet a 'uuid' still goes ahead of the 'moof'.
    rig.isSelfInit = true;
    EXPECT_EQ(BoxTypes(rig.Media(InitSegment() + Fragment())), "uuid moof mdat");
}

TEST(Stream, ABoxMayBeLargerThanBothBuffers)
{
    // With 256 bytes of output, neither a 'moov' holding 100008 bytes of 'free' nor a later box of
    // 200008 bytes can ever lie there whole, so both must leave in parts.
    MediaRig rig(StreamType::Video, 256);
    const std::string large = Box("free", std::string(100000, 'x'));
    rig.Init(InitSegment({}, large));
    EXPECT_EQ(FindBoxes(rig.Media(Fragment()), "moov/free").at(0).bytes, large);

    const std::string larger = Box("free", std::string(200000, 'y'));
    EXPECT_TRUE(rig.Media(larger) == larger);
}

TEST(Stream, AnImpossibleBoxEndsItButLosesNothingBefore)
{
    // Sizes too small for their own header: 7 is below 8, 23 below the 24 that a 'uuid' needs with
    // its 16-byte type, and 15 below the 16 of a 64-bit header. The 64-bit 'moov' size would look
    // like a valid 16 if cut to 32 bits. In the HTML text, "<!DO" reads as a size of about 1 GB
    // and "CTYP" as the type.
    const std::string headers[] = {
        U32(0) + "mdat",
        U32(7) + "free",
        U32(23) + "uuid",
        U32(1) + "mdat" + U64(15),
        U32(16) + U32(0x0F0F0F0F),
        U32(16 * 1024 * 1024 + 1) + "moof",
        U32(1) + "moov" + U64(0x100000010),
        "<!DOCTYPE html>",
    };
    for (const std::string& header : headers) {
        MediaRig rig;
        rig.Init(InitSegment());
        rig.Media(Fragment());
        rig.Next(kMedia);
        const size_t before = rig.pulled.size();
        EXPECT_EQ(rig.Feed(Fragment() + header), kProcessInvalidBox) << header;
        EXPECT_EQ(rig.pulled.substr(before), Fragment());
        EXPECT_EQ(rig.input.GetString(), header) << "a refused header stays where it was";
        // The refusal lasts: even a sound fragment gets the same answer until a seek.
        EXPECT_EQ(rig.Process(Fragment()), kProcessInvalidBox);

        rig.Seek();
        // Exactly one fragment comes out, so neither the refused header nor the fragment offered
        // after it survives the seek, and the header boxes the host already has are not repeated.
        EXPECT_EQ(rig.Media(Fragment()), Fragment());
    }
}

TEST(Stream, InitialisationDataCannotPileUpWithoutEnd)
{
    MediaRig rig;
    rig.input.SetMaxSize(1 << 20);
    rig.Init(InitSegment());
    // No 'moof' has come yet, so these boxes wait with the initialisation data. One of 9 MiB is
    // accepted; the second would bring the total to over 18 MiB and is refused.
    const std::string filler = Box("free", Zeros(9 << 20));
    EXPECT_EQ(rig.Feed(filler), kProcessNeedInput);
    EXPECT_EQ(rig.Feed(filler), kProcessInvalidBox);
}

// A fragment waits in memory until its 'mdat' shows that it holds the samples; beside the 'moof', only a little of what
// lies between them may wait with it.
TEST(Stream, LittleMayWaitBetweenAMoofAndItsMdat)
{
    // Puts boxes between the 'moof' and its 'mdat'. The data offset lies 12 bytes after the start
    // of the word "trun": 4 for the type, 4 for version and flags, 4 for the sample count. It
    // counts from the start of the 'moof', so it must grow by the inserted length or the samples
    // would no longer be found in the 'mdat'.
    const auto withBetween = [](const std::string& fragment, const std::string& between) {
        const size_t moofSize = SplitBoxes(fragment).at(0).bytes.size();
        const size_t offsetField = fragment.find("trun") + 12;
        const auto offset = static_cast<uint32_t>(ReadField(fragment, offsetField, 4) + between.size());
        return fragment.substr(0, offsetField) + U32(offset) +
               fragment.substr(offsetField + 4, moofSize - offsetField - 4) + between + fragment.substr(moofSize);
    };
    for (const bool followsAnother : {false, true}) {
        // The limit itself still passes and one byte more does not. The size includes the 8-byte
        // header, hence the 8 taken off the payload.
        for (const size_t freeSize : {kMaxHeldBeforeMdat, kMaxHeldBeforeMdat + 1}) {
            const bool isSound = freeSize <= kMaxHeldBeforeMdat;
            const std::string fragment = withBetween(Fragment(), Box("free", Zeros(freeSize - 8)));
            MediaRig rig;
            rig.Init(InitSegment());
            if (followsAnother) rig.Media(Fragment());
            rig.Next(kMedia);
            EXPECT_EQ(rig.Feed(fragment) == kProcessInvalidBox, !isSound) << freeSize;
            // A refused fragment must not leave its 'moof' in the output: the count stays at 0, or
            // at 1 if another fragment went before.
            EXPECT_EQ(FindBoxes(rig.pulled, "moof").size(), (followsAnother ? 1u : 0u) + (isSound ? 1u : 0u));
            if (isSound) {
                // Only the tail is compared, since header boxes or an earlier fragment may stand
                // in front.
                EXPECT_TRUE(rig.pulled.size() >= fragment.size() &&
                            rig.pulled.compare(rig.pulled.size() - fragment.size(), fragment.size(), fragment) == 0);
            }
        }
    }
}

// Also one cut between a 'moof' and its 'mdat', whose samples will not come.
TEST(Stream, ASegmentCutInsideABoxDoesNotSwallowTheNext)
{
    const std::string fragment = Fragment();
    const size_t moofSize = SplitBoxes(fragment)[0].bytes.size();
    // The cuts fall in the 'moof' header, in its body, exactly between the two boxes, in the
    // 'mdat' header, right after it, and one byte before the end. At moofSize no box is open, yet
    // bytes are still awaited because the 'mdat' is owed.
    for (size_t cut : {size_t{3}, size_t{20}, moofSize, moofSize + 4, moofSize + 8, fragment.size() - 1}) {
        MediaRig rig;
        rig.Init(InitSegment());
        rig.Next(kMedia);
        rig.Feed(fragment.substr(0, cut));
        EXPECT_EQ(rig.processor.IsInsideBox(), cut != moofSize) << cut;
        EXPECT_TRUE(rig.processor.AwaitsBytes()) << cut;
        EXPECT_EQ(rig.processor.GetSegmentPosition(), cut);

        rig.Next(kMedia).mediaTimeStartUs = 80000;
        // Even a sound fragment is refused here: its bytes would otherwise be taken for the rest
        // of the unfinished one.
        EXPECT_EQ(rig.Feed(fragment), kProcessInvalidBox);
    }
}

TEST(Stream, ASegmentGoesOnFromAnotherBaseUrl)
{
    MediaRig rig;
    rig.Init(InitSegment());
    rig.Next(kMedia);
    rig.Feed(Fragment());
    // A retry of the same segment carries on the count, so the position reaches two fragments
    // instead of starting again at zero.
    rig.Next(kMedia).isRetry = true;
    rig.Feed(Fragment());
    EXPECT_EQ(rig.processor.GetSegmentPosition(), 2 * Fragment().size());

    rig.segment.segmentRange = "1000-2000";
    rig.Feed(Fragment());
    EXPECT_EQ(rig.processor.GetSegmentPosition(), Fragment().size()) << "another range is another segment";
    SampleEntry* table = nullptr;
    ASSERT_TRUE(rig.processor.GetSampleEntryInfo(StreamType::Video, &table));
    // The first sample lies behind the 'moof' and the 8-byte 'mdat' header, counted from the new
    // range and not from the two fragments before it.
    EXPECT_EQ(table->offsets.at(0), SplitBoxes(Fragment()).at(0).bytes.size() + 8)
        << "sample groups are fetched by their offsets from the range's first byte";
}

TEST(Stream, AfterASeekTheMoovComesAgainOnlyIfTheHostNeverGotIt)
{
    const auto initSize = static_cast<unsigned>(InitSegment().size());
    // Nothing pulled, one byte short of the whole 'ftyp' and 'moov', and exactly all of it. One
    // missing byte already counts as not received.
    for (unsigned pulledBeforeSeek : {0u, initSize - 1, initSize}) {
        MediaRig rig;
        // Two rounds, so that what is remembered about the header must outlast more than one seek.
        for (int seeks = 0; seeks < 2; ++seeks) {
            rig.Init(InitSegment());
            rig.Next(kMedia);
            rig.Process(Fragment());
            // The first call merely holds the fragment; this one releases it with the header, so
            // there is something to pull before the seek.
            rig.Process();
            rig.Pull(pulledBeforeSeek);
            rig.Seek();
        }
        rig.Init(InitSegment());
        EXPECT_EQ(BoxTypes(rig.Media(Fragment())),
                  pulledBeforeSeek < initSize ? "ftyp moov uuid moof mdat" : "uuid uuid moof mdat");
    }
}

TEST(Stream, ASeekWhileTheFirstMoofIsHeldLeavesNothingOfIt)
{
    MediaRig rig;
    rig.Init(InitSegment());
    rig.Next(kMedia);
    // A single call leaves header and fragment held, with nothing handed to the host. The seek
    // must drop both, and the header then has to come again in full.
    rig.Process(Fragment());
    rig.Seek();
    EXPECT_FALSE(rig.processor.HasPendingOutput());
    EXPECT_EQ(rig.Init(InitSegment()), "");
    EXPECT_EQ(BoxTypes(rig.Media(Fragment())), "ftyp moov uuid moof mdat");
}

TEST(Stream, AFullRingOfRecordsCountsAsAFullOutputThatNoGrowthMends)
{
    MediaRig rig(StreamType::Audio);
    rig.settings.UpdateSettingJson(R"({"streaming":{"enableOutputbfferAutoIncrease":1}})");
    rig.Init(InitSegment({"soun", {AudioSampleEntry()}}));
    std::string expected = rig.Media(Fragment());
    int result = kProcessNeedInput;
    int segments = 1;
    // Nothing is pulled inside the loop, so records pile up. Payload and time differ per fragment,
    // which makes a lost or swapped one visible in the final comparison.
    for (; result == kProcessNeedInput; ++segments) {
        const std::string bytes = Fragment({{std::to_string(segments)}, 40u * segments});
        expected += bytes;
        rig.Next(kMedia);
        for (result = rig.Process(bytes); result == kProcessSampleTableReady;) result = rig.Process();
    }
    EXPECT_EQ(result, kProcessOutputFull);
    // The count starts at 1 for the fragment sent before the loop and includes the one that met
    // the full ring.
    EXPECT_EQ(segments, 120);

    const unsigned size = rig.output.GetOutputBuffer(StreamType::Audio)->MaxSize();
    // Growth is switched on, but more bytes would not make room for more records, so repeated
    // requests must leave the size alone.
    for (int reports = 0; reports < 20; ++reports) rig.output.ResizeOutputbuffer(StreamType::Audio);
    EXPECT_EQ(rig.output.GetOutputBuffer(StreamType::Audio)->MaxSize(), size);
    // Pulling frees the ring, and the fragment that was turned away halfway must then come out
    // complete.
    rig.Feed("");
    EXPECT_EQ(rig.pulled, expected);
}

TEST(Stream, TheHostPullsFromAThreadOfItsOwnUpToTheLastByte)
{
    // Samples grow to 299 * 7 = 2093 bytes, far more than the 512 of output, so processing can
    // finish only while the other thread keeps pulling.
    MediaRig rig(StreamType::Video, 512);
    std::thread host([&] {
        while (rig.pullResult != kProcessEndOfStream)
            if (rig.Pull(97).empty()) std::this_thread::yield();
    });
    const auto process = [&](const std::string& bytes) {
        // Goes on until the input is used up and nothing is held or waiting, so a fragment is
        // through before the next segment is announced.
        for (rig.Process(bytes); !rig.input.Empty() || rig.processor.HasPendingOutput(); rig.Process())
            std::this_thread::yield();
    };

    std::string source = InitSegment();
    rig.Next(segment_type_t::Initialization);
    process(source);
    for (unsigned i = 0; i < 300; ++i) {
        const std::string fragment = Fragment({{std::string(i * 7, static_cast<char>(i))}, i * 40});
        source += fragment;
        // The bandwidth goes from 1000 to 1001 at i = 100 and to 1002 at i = 200, while the host
        // is pulling.
        rig.Next(kMedia).bandwidth = 1000 + i / 100;
        process(fragment);
        // The result does not matter; the call reads the output's state while the other thread
        // changes it.
        rig.output.GetBufferDuration();
    }
    rig.isFinished = true;
    // The pulling thread writes rig.pulled, so it must have ended before the comparison reads it.
    host.join();
    EXPECT_EQ(ExtractSamples(rig.pulled), ExtractSamples(source));
    EXPECT_EQ(rig.events.size(), 2u);
}

// The sanitizers are the judges here.
TEST(Stream, SurvivesAnyFieldBeingALie)
{
    const std::string pssh = Pssh(kPlayReadySystemId, "data", {Zeros(16)});
    const std::string sinf = Box("sinf", Box("frma", "mp4a") + Box("schi", Box("tenc", Zeros(8))));
    const std::string esds = FullBox("esds", 0, 0, FromHex("03 19 0001 00 04 11") + Zeros(13) + FromHex("05 02 1190"));
    const std::string saio = FullBox("saio", 0, 0, U32(1) + U32(900));
    const TrackSpec tracks[] = {{"vide", {VideoSampleEntry(), VideoSampleEntry("encv", sinf)}},
                                {"soun", {AudioSampleEntry(), AudioSampleEntry("enca", esds + sinf)}}};
    const uint32_t lies[] = {0, 1, 8, 9, 200, 0x7FFFFFFF, 0xFFFFFFFF};

    for (const TrackSpec& track : tracks) {
        const std::string sound = InitSegment(track, pssh) + Sidx(1000, {{10, 10}}) + Emsg({"s", "v", "data"}) +
                                  Fragment({{"sample"}, 0, 1, 2, saio + pssh});
        MediaRig rig(track.handler == "vide" ? StreamType::Video : StreamType::Audio);
        rig.isSelfInit = true;
        rig.segment.contentProtections.resize(1);
        // Moves on by one byte, not four, so sizes, types, counts and offsets are hit at any
        // alignment. Each lie goes into a fresh copy of equal length and does not add to the one
        // before.
        for (size_t offset = 0; offset + 4 <= sound.size(); ++offset) {
            for (uint32_t lie : lies) {
                rig.Seek();
                rig.Next(kMedia);
                rig.Process(std::string(sound).replace(offset, 4, U32(lie)));
                // A call can stop at a 'moof', so further calls are needed to reach what lies
                // behind it; they also test calling on after a refusal.
                for (int calls = 0; calls < 3; ++calls) rig.Process();
            }
        }
        rig.Seek();
        // The same rig has been through all the lies, and after one seek it must still deliver the
        // sound stream's samples.
        EXPECT_EQ(ExtractSamples(rig.Media(sound)), ExtractSamples(sound));
    }
}

}  // namespace
}  // namespace mediatest
