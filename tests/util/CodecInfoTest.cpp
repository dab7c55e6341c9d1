#include <gtest/gtest.h>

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
    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc1", 1921, 1080), kCodecNotSupported);
    EXPECT_EQ(codecs.IsVideoSupportedCodec("avc1", 1920, 1081), kCodecNotSupported);
    EXPECT_EQ(codecs.IsVideoSupportedCodec("hvc1", 640, 360), kCodecNotSupported);
    for (const char* codec : {"vp09", "AVC1", "v210", "mp4a", ""})
        EXPECT_EQ(codecs.IsVideoSupportedCodec(codec, 640, 360), kCodecUnknown) << codec;
}

TEST(CodecInfo, AudioGoesByItsOwnTable)
{
    CDashCodecInfo codecs;
    for (const char* type : {"audio/mpeg", "audio/x-ac3", "audio/x-raw"}) codecs.SetAudioSupportedcodec(type);

    const std::pair<const char*, CodecSupport> cases[] = {{"mp4a", kCodecSupported},    {"ac-3", kCodecSupported},
                                                          {"raw ", kCodecSupported},    {"ec-3", kCodecNotSupported},
                                                          {"mhm1", kCodecNotSupported}, {"raw", kCodecUnknown},
                                                          {"in32", kCodecUnknown},      {"Opus", kCodecUnknown}};
    for (const auto& [codec, support] : cases) EXPECT_EQ(codecs.IsAudioSupportedCodec(codec), support) << codec;
}

}  // namespace
