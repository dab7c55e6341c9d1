// The output manager by itself: the pull, the end of stream, the buffered duration and growth.
#include <gmock/gmock.h>

#include <future>

#include "MediaRig.h"

namespace mediatest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

void Append(MediaRig& rig, size_t size)
{
    ASSERT_TRUE(rig.output.GetOutputBuffer(rig.type)->PushBack(Zeros(size).data(), static_cast<unsigned>(size)));
    rig.output.OnNewOutputData(&rig.segment, size);
}

void WriteSegment(MediaRig& rig, size_t size, uint32_t bandwidth = 8000, int64_t durationMs = 0)
{
    rig.segment.bandwidth = bandwidth;
    rig.segment.duration = durationMs;
    ASSERT_EQ(rig.output.CreateNewOutSegment(&rig.segment), 0);
    Append(rig, size);
}

TEST(Pull, NeverSpansTwoSegments)
{
    MediaRig rig;
    WriteSegment(rig, 5000);
    WriteSegment(rig, 100);
    // The second pull has room for 4096 bytes but stops at the 904 left of the first segment.
    for (size_t expected : {4096, 904, 100, 0}) EXPECT_EQ(rig.Pull(4096).size(), expected);

    Append(rig, 7);
    EXPECT_EQ(rig.Pull().size(), 7u) << "the newest segment may still grow";
    WriteSegment(rig, 9);
    EXPECT_EQ(rig.Pull().size(), 9u);
}

TEST(Pull, EndsOnlyAfterTheLastByteAndLosesNoneToAPause)
{
    MediaRig rig(StreamType::Audio);
    EXPECT_EQ(rig.Pull(), "");
    EXPECT_EQ(rig.pullResult, 0);

    WriteSegment(rig, 500);
    rig.isFinished = true;
    // While output is off, a pull is empty but reports no end, though the source is finished and
    // 500 bytes wait.
    rig.output.EnableOutput(false);
    EXPECT_EQ(rig.Pull(), "");
    EXPECT_EQ(rig.pullResult, 0);

    rig.output.EnableOutput(true);
    EXPECT_EQ(rig.Pull().size(), 500u);
    EXPECT_EQ(rig.pullResult, 0);
    EXPECT_EQ(rig.Pull(), "");
    EXPECT_EQ(rig.pullResult, kProcessEndOfStream);
}

TEST(Pull, AnUnknownTypeReadsTheSubtitlesAndNeverEnds)
{
    MediaRig rig(StreamType::Text);
    WriteSegment(rig, 3);
    rig.isFinished = true;
    char bytes[8];
    unsigned length = 0;
    const int type = -7;
    for (unsigned expected : {3, 0}) {
        EXPECT_EQ(rig.output.GetData(sizeof bytes, bytes, &length, &type), 0);
        EXPECT_EQ(length, expected);
    }
}

TEST(Pull, AnnouncesANewBitrateWithItsFirstBytesAndOutsideTheLock)
{
    MediaRig rig;
    // The handler reads the position on another thread and waits for it. Were the event raised
    // with the manager's lock held, that thread would block on it and the test would hang.
    rig.onEvent = [&] { std::async(std::launch::async, [&] { return rig.output.GetOutputPosition(rig.type); }).get(); };
    WriteSegment(rig, 10, 1000000);
    WriteSegment(rig, 10, 2000000);
    rig.Pull();
    EXPECT_THAT(rig.events, IsEmpty());
    // Two pulls read this one segment, and the change from 1000000 to 2000000 is told once.
    rig.Pull(5);
    rig.Pull(5);
    EXPECT_THAT(rig.TakeEvents(), ElementsAre(RaisedEvent{EVENT_NEW_BITRATE, 1000000, 2000000}));

    WriteSegment(rig, 10, 3000000);
    // After the clear the 500000 segment raises nothing, though 2000000 was the last bitrate read.
    rig.output.ClearOutputBuffer(rig.type, false);
    WriteSegment(rig, 4, 500000);
    EXPECT_EQ(rig.Pull().size(), 4u);
    EXPECT_THAT(rig.events, IsEmpty());
}

TEST(Pull, WakesThePipelineBelowFourFifthsOfTheVideoBuffer)
{
    MediaRig rig(StreamType::Video, 1000);
    WriteSegment(rig, 800);
    // The first pull finds 800 bytes, exactly four fifths of 1000; the second finds 799 and wakes
    // the pipeline.
    rig.Pull(1);
    EXPECT_EQ(rig.wakeRequests, 0);
    rig.Pull(1);
    EXPECT_EQ(rig.wakeRequests, 1);
}

TEST(BufferDuration, CountsWholeSegmentsAndEstimatesTheEnds)
{
    MediaRig rig(StreamType::Audio);
    rig.output.SetSupportTcType(false, true, true);
    WriteSegment(rig, 1000, 8000, 4000);
    // 1000 bytes at 8000 bits a second are 1000 ms; the segment's own 4000 ms do not count while
    // it is the newest.
    EXPECT_EQ(rig.output.GetBufferDuration(), 1000u) << "by the manifest's bandwidth";

    WriteSegment(rig, 1, 8000, 3000);
    WriteSegment(rig, 50, 8000, 3000);
    rig.Pull(750);
    // The first segment has 250 of its 1000 bytes left, so 1000 of its 4000 ms. The middle one
    // counts its full 3000 ms though it holds one byte, and the newest 50 bytes give 50 ms.
    EXPECT_EQ(rig.output.GetBufferDuration(), 1000u + 3000 + 50);

    rig.output.SetSupportTcType(true, true, true);
    EXPECT_EQ(rig.output.GetBufferDuration(), 0u);
}

TEST(Growth, DoublesAtTheEleventhOverflowOncePerPermission)
{
    MediaRig rig(StreamType::Video, 1024);
    const auto overflow = [&](int times) {
        while (times-- > 0) rig.output.ResizeOutputbuffer(rig.type);
        return rig.output.GetOutputBuffer(rig.type)->MaxSize();
    };
    const auto allow = [&](const std::string& playerInfo = R"("clientId":0)") {
        rig.settings.UpdateSettingJson(R"({"streaming":{"enableOutputbfferAutoIncrease":1},"playerInfo":{)" +
                                       playerInfo + "}}");
    };
    WriteSegment(rig, 1000);
    EXPECT_EQ(overflow(20), 1024u);
    for (const char* excluded : {R"("clientId":3)", R"("clientId":1,"preloadingMode":true)"}) {
        allow(excluded);
        EXPECT_EQ(overflow(20), 1024u);
    }

    allow();
    // Ten overflows leave the size, the eleventh doubles it, and twenty more do nothing until the
    // settings allow it again.
    EXPECT_EQ(overflow(10), 1024u);
    EXPECT_EQ(overflow(1), 2048u);
    EXPECT_EQ(overflow(20), 2048u);
    // Growth stops at 8192 here, even with permission.
    for (unsigned expected : {4096, 8192, 8192}) {
        allow();
        EXPECT_EQ(overflow(11), expected);
    }
    EXPECT_EQ(rig.Pull().size(), 1000u);
}

}  // namespace
}  // namespace mediatest
