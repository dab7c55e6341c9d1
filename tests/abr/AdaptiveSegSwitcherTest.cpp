// The default rule: thresholds, the eager start, groups and tiers, and the upgrade timer on a controlled clock.
#include <gtest/gtest.h>

#include <climits>

#include "Ladders.h"
#include "abr/DashAdaptiveSegSwitcher.h"
#include "support/Platform.h"

using namespace Dashcommon;
using namespace testsupport;

namespace {

constexpr int kStay = kNoStreamIndex;
constexpr uint32_t kFullBufferMs = 20'000;
constexpr int kFastBps = 50'000'000;

// Holds one rule over the video ladder with 128'000 bps of audio reserved. The clock is declared
// before the rule, so the controlled time exists before the rule is built and outlasts it.
class SegmentRule : public testing::Test {
protected:
    SegmentRule() { Init(NORMAL_SENSITIVITY); }

    // Called again in the middle of a test, this gives the rule back its first, eager climb. The
    // cast lets tables pass modes as plain numbers.
    void Init(int mode)
    {
        rule.Init(static_cast<ESwitchMode>(mode));
        rule.SetStreamInfos(kVideoLadder, StreamType::Video);
        rule.SetStreamBitrate(128'000, StreamType::Audio);
    }

    // The current index is whatever the test passes, not the rule's last answer, so a test can ask
    // again from the same index after a switch.
    int Video(int curIdx, uint32_t bufferMs, int bps)
    {
        return rule.ProcessAdaptiveSeg(curIdx, bufferMs, bps, StreamType::Video);
    }

    // Buffer and bandwidth are both ample here, so a refusal comes from the step, group, tier or
    // timer rules.
    int Climb(int curIdx) { return Video(curIdx, kFullBufferMs, kFastBps); }

    // Index 0 and 1 are one group and 2 another, in one tier; 3 is in a tier of its own. The two climbs that need no
    // timer are used up.
    void UseGroups(int upTimerSec)
    {
        // The first climb may jump, so it gets 2'500'000 bps, enough for index 2 and no more; the
        // second is the one group climb that the timer lets through. A failed ASSERT leaves this
        // helper but not the test that called it.
        rule.SetBitrateLimit({{500'000, 1, 1}, {1'000'000, 1, 1}, {2'000'000, 2, 1}, {4'000'000, 3, 2}}, {});
        rule.SetSwitchParam(upTimerSec, 128);
        ASSERT_EQ(Video(1, kFullBufferMs, 2'500'000), 2);
        ASSERT_EQ(Climb(1), 2);
    }

    // Needs UseGroups first. The refused climb starts the timer, so the wait counts from this
    // call: for 10 seconds, the climb is still refused at 9'999 ms and granted at 10'000 ms.
    void ExpectGroupClimbAfter(int seconds)
    {
        EXPECT_EQ(Climb(1), kStay);
        clock.Advance(seconds * 1000 - 1);
        EXPECT_EQ(Climb(1), kStay);
        clock.Advance(1);
        EXPECT_EQ(Climb(1), 2);
    }

    FakeClock clock;
    AdaptiveSegSwitcher rule;
};

TEST_F(SegmentRule, TheBandwidthMustExceedTheBitrateWithHeadroomAndAudio)
{
    // `needed` is the highest bandwidth that still fails. In mode 1, 500'000 with a tenth of
    // headroom is 550'000, and 128'000 of audio makes 678'000, so 678'001 is the first to pass.
    // The values ending in 999 are one short of a round sum that already passes: 702'999 fails and
    // 703'000 is enough.
    const struct {
        int mode;
        uint32_t bitrate;
        int needed;
    } cases[] = {{1, 500'000, 678'000},     {1, 799'999, 1'007'998},   {1, 800'000, 1'008'000},
                 {0, 500'000, 702'999},     {0, 1'000'000, 1'218'000}, {2, 500'000, 652'999},
                 {2, 1'000'000, 1'188'000}, {7, 1'000'000, 1'208'000}};
    for (const auto& c : cases) {
        Init(c.mode);
        rule.SetStreamInfos({{1000}, {c.bitrate}}, StreamType::Video);
        EXPECT_EQ(rule.GetSatisfiedVideoStreamIndex(c.needed, 0, 0), 0) << c.needed;
        EXPECT_EQ(rule.GetSatisfiedVideoStreamIndex(c.needed + 1, 0, 0), 1) << c.needed;
    }
}

TEST_F(SegmentRule, OnlyTheFirstClimbMayJump)
{
    // A refusal for lack of buffer does not use up the eager climb: the next call still jumps from
    // 0 to 2. After that the same bandwidth gains one step.
    EXPECT_EQ(Video(0, 1999, 2'500'000), kStay);
    EXPECT_EQ(Video(0, 2500, 2'500'000), 2);
    EXPECT_EQ(Video(0, kFullBufferMs, 2'500'000), 1);

    // At exactly 2000 ms the first climb is granted, but as a single step; the jump above had 2500
    // ms.
    Init(NORMAL_SENSITIVITY);
    EXPECT_EQ(Video(0, 2000, 2'500'000), 1);
}

TEST_F(SegmentRule, ALaterClimbNeedsTheModesBufferOrOneLongSegment)
{
    // A maximum segment of 10'000 ms leaves mode 1 at its 8000 ms, while one of 12'000 ms raises
    // the need to its own length.
    const struct {
        int mode;
        uint32_t maxSegmentMs;
        uint32_t neededMs;
    } cases[] = {{0, 2000, 9000}, {1, 2000, 8000}, {2, 2000, 6000}, {1, 10'000, 8000}, {1, 12'000, 12'000}};
    for (const auto& c : cases) {
        Init(c.mode);
        rule.SetMaxSegDuration(c.maxSegmentMs);
        // Uses up the eager climb, which would be granted on a far smaller buffer.
        Climb(0);
        EXPECT_EQ(Video(0, c.neededMs - 1, kFastBps), kStay) << c.neededMs;
        EXPECT_EQ(Video(0, c.neededMs, kFastBps), 1) << c.neededMs;
    }
}

TEST_F(SegmentRule, ADropGoesAllTheWayAtOnce)
{
    // From 3 straight to 1, and below even a full buffer does not hold off the drop. At index 0
    // there is nothing lower, so the answer is to stay.
    EXPECT_EQ(Video(3, 100, 1'300'000), 1);
    EXPECT_EQ(Video(3, kFullBufferMs, 1), 0);
    EXPECT_EQ(Video(0, 100, 1), kStay);
}

TEST_F(SegmentRule, TheInitialBandwidthStandsInUntilOneIsMeasured)
{
    rule.SetInitBW(3'000'000);
    // A bandwidth of 0 means not measured. Once a real value has come in, a later 0 no longer
    // falls back on the initial bandwidth, and the rule stays.
    EXPECT_EQ(Video(3, 0, 0), 2);
    EXPECT_EQ(Video(3, 0, 1'300'000), 1);
    EXPECT_EQ(Video(3, 0, 0), kStay);
}

TEST_F(SegmentRule, HugeRatesSaturate)
{
    // With headroom and audio added, the two top bitrates pass INT_MAX. A sum that wrapped to a
    // negative number would seem affordable and win over index 1; an initial bandwidth that
    // wrapped would allow no climb.
    rule.SetStreamInfos({{500'000}, {1'000'000}, {INT_MAX - 1}, {UINT_MAX}}, StreamType::Video);
    rule.SetInitBW(3'000'000'000);
    EXPECT_EQ(Video(0, kFullBufferMs, 0), 1);

    rule.SetStreamInfos(kAudioLadder, StreamType::Audio);
    // The video takes the whole bandwidth, which leaves the lowest audio as the answer.
    rule.SetStreamBitrate(INT_MAX, StreamType::Video);
    EXPECT_EQ(rule.GetSatisfiedAudioStreamIndex(INT_MAX, 0), 0);
}

TEST_F(SegmentRule, AudioGetsWhatTheVideoLeaves)
{
    const auto audio = [&](int curIdx, int bps) {
        return rule.ProcessAdaptiveSeg(curIdx, kFullBufferMs, bps, StreamType::Audio);
    };
    rule.SetStreamInfos(kAudioLadder, StreamType::Audio);
    EXPECT_EQ(audio(0, 628'000), kStay);  // the lowest video is assumed
    EXPECT_EQ(audio(0, 628'001), 2);
    EXPECT_EQ(audio(1, kFastBps), kStay);  // no switch between equal bandwidths

    // The climb changes what audio may use: 628'001 was enough for index 2 before, and now even
    // 1'128'000 is not.
    EXPECT_EQ(Climb(0), 1);
    EXPECT_EQ(audio(2, 1'128'000), 0);
    EXPECT_EQ(Video(1, kFullBufferMs, 1'144'001), kStay);  // and video counts on the lower audio
    EXPECT_EQ(rule.ProcessAdaptiveSeg(1, kFullBufferMs, 1, StreamType::Text), kStay);
}

TEST_F(SegmentRule, ClimbsAreFreeInsideAGroupAndRefusedIntoAnotherTier)
{
    UseGroups(10);
    // Indexes 0 and 1 share a group, so the running timer does not matter. Between tiers waiting
    // does not help either, but a drop from 3 to 2 may cross.
    EXPECT_EQ(Climb(0), 1);
    EXPECT_EQ(Climb(2), kStay);
    clock.Advance(10'000);
    EXPECT_EQ(Climb(2), kStay);
    EXPECT_EQ(Video(3, 100, 2'500'000), 2);
}

TEST_F(SegmentRule, WithoutAnUpgradeTimerNoClimbBetweenGroupsWaits)
{
    UseGroups(0);
    EXPECT_EQ(Climb(1), 2);
}

TEST_F(SegmentRule, AnUpgradeTimerThatRanOutUnusedStartsAgain)
{
    UseGroups(10);
    EXPECT_EQ(Climb(1), kStay);
    // The timer has run out, but 1'300'000 bps cannot carry index 2, so the chance passes unused.
    // The next climb then has to wait the full 10 seconds again.
    clock.Advance(11'000);
    EXPECT_EQ(Video(1, kFullBufferMs, 1'300'000), kStay);
    ExpectGroupClimbAfter(10);
}

TEST_F(SegmentRule, AnEarlyDropOnALowBufferLengthensTheUpgradeTimer)
{
    // The first row meets three conditions: a drop less than 50'000 ms after the climb, a buffer
    // below 6000 ms and segments shorter than 10'000 ms. The other rows miss one each and keep the
    // 10 seconds.
    const struct {
        int dropAfterMs;
        uint32_t bufferMs;
        uint32_t maxSegmentMs;
        int nextWaitSec;
    } cases[] = {{49'999, 5999, 9999, 20}, {50'000, 5999, 9999, 10}, {0, 6000, 9999, 10}, {0, 5999, 10'000, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Init(NORMAL_SENSITIVITY);
        UseGroups(10);
        rule.SetMaxSegDuration(c.maxSegmentMs);
        ExpectGroupClimbAfter(10);
        clock.Advance(c.dropAfterMs);
        // Dropping twice shows that the wait is doubled once, to 20 and not to 40.
        for (int drops = 0; drops < 2; ++drops) EXPECT_EQ(Video(2, c.bufferMs, 1'300'000), 1);
        ExpectGroupClimbAfter(c.nextWaitSec);
    }
}

TEST_F(SegmentRule, TheBufferIsSampledTwiceASecond)
{
    // The second call comes exactly 500 ms after the first and does not count as a sample;
    // otherwise 1501 would be too early. More than 500 ms have to pass.
    rule.UpdateBitrateSelection(1000, 0, 0, false);
    rule.UpdateBitrateSelection(1500, 0, 0, false);
    EXPECT_FALSE(rule.NeedBitrateSelectionUpdate(1500));
    EXPECT_TRUE(rule.NeedBitrateSelectionUpdate(1501));
}

}  // namespace
