// The low-latency rule. Its learner shows only through its choices and the queue that it logs.
#include <gmock/gmock.h>

#include "Ladders.h"
#include "abr/L2ALLBitrateSwitcher.h"
#include "support/Platform.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;
using namespace testsupport;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

namespace {

TEST(L2AFunctions, ProjectionGivesNonNegativeWeightsThatSumToOne)
{
    // One amount is taken from each weight and negatives become 0, with the amount chosen to make
    // the sum 1. For {0.6, -3, 1.0} it is 0.3, which leaves 0.3, 0 and 0.7; for three zeros it is
    // minus a third.
    const std::pair<std::vector<double>, std::vector<double>> cases[] = {
        {{0.5, 0.5}, {0.5, 0.5}},        {{2, 0}, {1, 0}}, {{0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {{0.6, -3, 1.0}, {0.3, 0, 0.7}}, {{}, {}},
    };
    for (const auto& [in, out] : cases) EXPECT_THAT(_euclideanProjection(in), Pointwise(DoubleNear(1e-12), out));
}

TEST(L2AFunctions, OddArgumentsHaveFixedAnswers)
{
    // Lists of unequal length give -1. A latency of half the third argument leaves half the
    // bandwidth; a longer latency, an unknown one or a zero length leaves 0.
    EXPECT_EQ(_dotMultiplication({1, 2}, {3}), -1.0);
    EXPECT_EQ(_GetEstimateBandwidth(1'000'000, 2000, 4000), 500'000);
    EXPECT_EQ(_GetEstimateBandwidth(1'000'000, 3000, 2000), 0);
    EXPECT_EQ(_GetEstimateBandwidth(1'000'000, kNoLatencyMs, 2000), 0);
    EXPECT_EQ(_GetEstimateBandwidth(1'000'000, 0, 0), 0);
    // A bitrate of 0 is lifted to a small float. The expected value is widened from float too,
    // because the double 0.01 is a different number.
    EXPECT_EQ(_getBitrateByIndex(0, {{{0}}}), double{0.01F});
}

// Drives the rule from index 1 with 2000 ms segments. The rule keeps the pointer to the settings
// and sees later updates, so they are declared before it and outlive it.
class L2ARule : public testing::Test {
protected:
    L2ARule()
    {
        rule.Init(NORMAL_SENSITIVITY);
        rule.SetStreamInfos(kVideoLadder, StreamType::Video);
        rule.SetMaxSegDuration(2000);
    }

    void WarmStart() { rule.SetPlaceHolderBitrate(1'000'000, StreamType::Video); }

    // Asks from `current` without moving it; Play is what carries a choice over to the next
    // segment.
    int Decide(int kbps, uint32_t bufferMs = 4000)
    {
        return rule.ProcessAdaptiveSeg(current, bufferMs, kbps * 1000, StreamType::Video);
    }

    // One segment for each throughput, driven as the engine does.
    std::vector<int> Play(const std::vector<int>& throughputsKbps)
    {
        std::vector<int> choices;
        for (int kbps : throughputsKbps) {
            // The sample goes in before the decision, since the newest sample may stand in for the
            // measured throughput.
            rule.UpdateBitrateSelection(0, 4000, kbps * 1000, false);
            current = Decide(kbps);
            choices.push_back(current);
        }
        return choices;
    }

    LogCapture log;
    dashengine::DashSettingMgr settings;
    L2ALLBitrateSwitcher rule{&settings};
    int current = 1;
};

TEST_F(L2ARule, NothingIsDecidedBeforeAWarmStartWithMoreThan200Bps)
{
    // Unlike the default rule, this one answers with the current index when it has nothing to
    // decide. An audio placeholder does not warm-start the video.
    EXPECT_EQ(Decide(400), current);
    rule.SetPlaceHolderBitrate(128'000, StreamType::Audio);
    rule.SetPlaceHolderBitrate(200, StreamType::Video);
    EXPECT_EQ(Decide(400), current);
    rule.SetPlaceHolderBitrate(201, StreamType::Video);
    EXPECT_EQ(Decide(400), 0);
}

TEST_F(L2ARule, ItFollowsTheThroughputAndRecoversOneStepAtATime)
{
    WarmStart();
    // The way down may skip steps, from 3 to 1, while the way back from 0 takes 1, 2 and 3 in
    // turn. The logged queue values pin the learner's arithmetic, so a change to its constants or
    // order of steps shows here even when the choices stay the same.
    EXPECT_THAT(Play({5000, 5000, 5000, 5000}), ElementsAre(2, 2, 3, 3));
    EXPECT_TRUE(log.Contains("Q [1.957082]"));
    EXPECT_THAT(Play({1500, 1500, 400, 400, 400, 400, 400, 400}), ElementsAre(1, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("reset Q [251.834903]"));
    Play({400, 400});
    EXPECT_TRUE(log.Contains("reset Q [484.381515]"));
    EXPECT_THAT(Play({5000, 5000, 5000}), ElementsAre(1, 2, 3));
}

TEST_F(L2ARule, FasterPlaybackNeedsMoreThroughput)
{
    WarmStart();
    // The rate is read from the settings while playing, so no new warm start is needed. A rate of
    // 0 does not block the climb: the same 4500 kbps then reaches index 3.
    settings.UpdateSettingJson(R"({"streaming": {"abr": {"playback_rate": 1.25}}})");
    EXPECT_THAT(Play({4500, 4500, 4500, 4500}), ElementsAre(1, 1, 1, 1));
    settings.UpdateSettingJson(R"({"streaming": {"abr": {"playback_rate": 0}}})");
    EXPECT_EQ(Play({4500, 4500, 4500, 4500}).back(), 3);
}

TEST_F(L2ARule, TheWarmStartIsScaledByTheLatencyAndAtMostOneStepUp)
{
    rule.SetPlaceHolderBitrate(4'000'000, StreamType::Video);
    EXPECT_TRUE(log.Contains("last_index [1]"));
    settings.UpdateSettingJson(R"({"streaming": {"abr": {"latency_ms": 1000}}})");
    // A warm start may also lower the index, here from 1 to 0.
    rule.SetPlaceHolderBitrate(500'000, StreamType::Video);
    EXPECT_TRUE(log.Contains("last_index [0]"));

    // Without a latency no representation is ruled out, so each warm start climbs a step whatever the bitrate.
    settings.UpdateSettingJson(R"({"streaming": {"abr": {"latency_ms": 0}}})");
    // The last index repeats because the ladder ends there. Some of these texts are in the log
    // already, so the count has to grow by one; finding the text would prove nothing.
    for (const char* index : {"last_index [1]", "last_index [2]", "last_index [3]", "last_index [3]"}) {
        const size_t before = log.Count(index);
        rule.SetPlaceHolderBitrate(600'000, StreamType::Video);
        EXPECT_EQ(log.Count(index), before + 1) << index;
    }
}

TEST_F(L2ARule, ThePlaceholderOrTheNewestSampleStandsInForTheMeasurement)
{
    // A throughput of 0 means the placeholder, even with samples at hand. One of 1 kbps, or a
    // buffer under 1000 ms, means the newest sample, or the placeholder when there is none. A
    // newest sample of 0 counts as 1 kbps. The dot closes the number, so that "1000." cannot match
    // 10000. One rule serves all rows, so rows without samples belong at the top.
    const struct {
        std::vector<int> samplesKbps;
        int kbps;
        uint32_t bufferMs;
        std::string used;
    } cases[] = {
        {{}, 0, 4000, "1000."},        {{}, 1, 4000, "1000."},          {{}, 5000, 999, "1000."},
        {{3000}, 0, 4000, "1000."},    {{3000}, 1, 4000, "3000."},      {{700}, 5000, 1000, "5000."},
        {{9, 700}, 5000, 999, "700."}, {{700, 0}, 5000, 999, "1.0000"},
    };
    for (const auto& c : cases) {
        const std::string line = "last_throughput_Kbps [" + c.used;
        const size_t before = log.Count(line);
        WarmStart();
        for (int kbps : c.samplesKbps) rule.UpdateBitrateSelection(0, 0, kbps * 1000, false);
        Decide(c.kbps, c.bufferMs);
        EXPECT_EQ(log.Count(line), before + 1) << "case " << &c - cases;
    }
}

TEST_F(L2ARule, AtLowLatencyABufferThatCannotCoverTheNextDownloadPausesLearning)
{
    WarmStart();
    settings.UpdateSettingJson(R"({"streaming": {"lowLatencyEnabled": true}})");
    // Index 1 is 1000 kbps, so a 2-second segment takes 5 seconds at 400 kbps. A buffer of 4999 ms
    // is too short for that and the learner's projection does not run; 5000 ms is just enough.
    EXPECT_EQ(Decide(400, 4999), current);
    EXPECT_FALSE(log.Contains("_euclideanProjection"));
    EXPECT_EQ(Decide(400, 5000), 0);
}

TEST_F(L2ARule, AfterAFixedBitrateItClimbsFromTheLowest)
{
    WarmStart();
    rule.SetEnableSwitch(false);
    // A decision taken while switching is off; its answer does not matter. The earlier warm start
    // no longer counts afterwards: the next choice is 0, although `current` is 1.
    Decide(5000);
    rule.SetEnableSwitch(true);
    EXPECT_THAT(Play({5000, 5000}), ElementsAre(0, 1));
}

TEST_F(L2ARule, AListOfAnotherLengthWarmStartsAtTheCurrentIndex)
{
    rule.SetStreamInfos({kVideoLadder[0], kVideoLadder[1]}, StreamType::Video);
    WarmStart();
    EXPECT_THAT(Play({5000, 5000}), ElementsAre(1, 1));
    // No second warm start follows. The new length makes the learner start over from index 1, and
    // it reaches the same choices and the same queue value as a fresh rule at 5000 kbps.
    rule.SetStreamInfos(kVideoLadder, StreamType::Video);
    EXPECT_THAT(Play({5000, 5000, 5000, 5000}), ElementsAre(2, 2, 3, 3));
    EXPECT_TRUE(log.Contains("Q [1.957082]"));
}

}  // namespace
