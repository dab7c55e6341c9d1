/*
 * Fills a codec table with media types and asks it about codec identifiers from a manifest. The
 * answers keep two refusals apart: a codec whose media type is known but not registered, and one
 * that maps to no media type at all. The last test reads the log to see that the second kind can
 * be told apart there.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/Platform.h"
#include "util/CDashCodecInfo.h"

namespace {

using namespace dashengine;

TEST(CodecInfo, AVideoNeedsOneEntryOfItsTypeThatIsLargeEnough)
{
    CDashCodecInfo codecs;
    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc1", 640, 360), kCodecNotSupported);
    codecs.SetVideoSupportedCodec("video/x-h264", 1280, 720);
    codecs.SetVideoSupportedCodec("video/x-h264", 1920, 1080);

    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc3.640028", 1920, 1080), kCodecSupported);
    // One pixel too wide or too high is enough to be refused, although the type matches.
    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc1", 1921, 1080), kCodecNotSupported);
    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc1", 1920, 1081), kCodecNotSupported);
    EXPECT_EQ(codecs.IsVideoSupportedCodec("hvc1", 640, 360), kCodecNotSupported);
    // Identifiers are case-sensitive, and an audio codec is unknown to the video query.
    for (const char* codec : {"vp09", "AVC1", "v210", "mp4a", ""})
        EXPECT_EQ(codecs.IsVideoSupportedCodec(codec, 640, 360), kCodecUnknown) << codec;
}

TEST(CodecInfo, AudioGoesByItsOwnTable)
{
    CDashCodecInfo codecs;
    for (const char* type : {"audio/mpeg", "audio/x-ac3", "audio/x-raw"}) codecs.SetAudioSupportedcodec(type);

    // The blank in "raw " belongs to the identifier, so "raw" without it is unknown.
    const std::pair<const char*, CodecSupport> cases[] = {{"mp4a", kCodecSupported},    {"ac-3", kCodecSupported},
                                                          {"raw ", kCodecSupported},    {"ec-3", kCodecNotSupported},
                                                          {"mhm1", kCodecNotSupported}, {"raw", kCodecUnknown},
                                                          {"in32", kCodecUnknown},      {"Opus", kCodecUnknown}};
    for (const auto& [codec, support] : cases) EXPECT_EQ(codecs.IsAudioSupportedCodec(codec), support) << codec;
}

TEST(CodecInfo, ACodecWithoutAMediaTypeIsLoggedByItsOwnIdentifier)
{
    const testsupport::LogCapture log;
    CDashCodecInfo codecs;
    for (const char* codec : {"R10k", "v210", "apch"}) codecs.IsVideoSupportedCodec(codec, 640, 360);
    for (const char* codec : {"fl32", "in32"}) codecs.IsAudioSupportedCodec(codec);

    const std::string unknown = "Unknown codec ID ";
    std::set<std::string> identifiers;
    for (const std::string& line : log.Lines()) {
        const size_t at = line.find(unknown);
        if (at == std::string::npos) continue;
        const size_t start = at + unknown.size();
        // Takes the text up to the next comma. Without a comma the count becomes huge and substr
        // stops at the end of the line.
        identifiers.insert(line.substr(start, line.find(',', start) - start));
    }
    // Equal identifiers would merge in the set, so five entries mean that each codec was logged
    // under its own.
    EXPECT_EQ(identifiers.size(), 5u);
    EXPECT_EQ(identifiers.count("0"), 0u);
    EXPECT_EQ(identifiers.count("-1"), 0u);
}

}  // namespace
