// What both switching rules do alike.
#include <gtest/gtest.h>

#include "Ladders.h"
#include "abr/AbrFactory.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;
using namespace testsupport;

namespace {

// Runs each test once per rule name. The constructor body can already use the rule, because member
// initialisers run first, and settings stands before rule because the rule is created from it.
class EitherRule : public testing::TestWithParam<const char*> {
protected:
    EitherRule()
    {
        rule->Init(NORMAL_SENSITIVITY);
        rule->SetStreamInfos(kVideoLadder, StreamType::Video);
        rule->SetStreamInfos(kAudioLadder, StreamType::Audio);
        rule->SetMaxSegDuration(2000);
    }

    dashengine::DashSettingMgr settings;
    std::unique_ptr<IBitrateSwitcher> rule = CreateBitrateSwitcher(GetParam(), settings);
};

INSTANTIATE_TEST_SUITE_P(Abr, EitherRule, testing::Values("abrDynamic", "L2ALL"));

TEST_P(EitherRule, LimitsAllowBitratesAndTellTheDistanceToTheNearest)
{
    // A value that no call below produces, so it shows which of the two outputs was left
    // unwritten. The first output is the distance up to the nearest allowed bitrate, the second
    // the distance down.
    constexpr uint32_t kUntouched = 7;
    const auto offsets = [&](int bandwidth) {
        std::pair result{kUntouched, kUntouched};
        rule->GetBitrateLimitOffset(bandwidth, &result.first, &result.second);
        return result;
    };
    EXPECT_TRUE(rule->CheckBitrateLimit(123));
    EXPECT_EQ(offsets(123), std::pair(0U, 0U));

    // Ranges without a single listed bitrate do not count as a limit.
    rule->SetBitrateLimit({}, {{2'000'000, 3'000'000}});
    EXPECT_FALSE(rule->HasBitrateLimit());
    EXPECT_EQ(offsets(2'500'000), std::pair(kUntouched, kNoLimitOffset));

    rule->SetBitrateLimit({{1'000'000}}, {{2'000'000, 3'000'000}});
    EXPECT_TRUE(rule->HasBitrateLimit());
    for (int allowed : {1'000'000, 2'000'000, 3'000'000}) EXPECT_TRUE(rule->CheckBitrateLimit(allowed));
    // Both ends of a range belong to it, so one bit per second outside is refused.
    for (int refused : {999'999, 1'999'999, 3'000'001}) EXPECT_FALSE(rule->CheckBitrateLimit(refused));
    EXPECT_EQ(offsets(1'400'000), std::pair(kUntouched, 400'000U));
    // Halfway between 1'000'000 and 2'000'000 the lower one wins.
    EXPECT_EQ(offsets(1'500'000), std::pair(kUntouched, 500'000U));
    EXPECT_EQ(offsets(1'600'000), std::pair(400'000U, kUntouched));
    // The distance from INT32_MIN to 1'000'000 does not fit in an int, hence the unsigned outputs.
    EXPECT_EQ(offsets(INT32_MIN), std::pair(2'148'483'648U, kUntouched));
}

TEST_P(EitherRule, AStartLevelNamesAnIndexUntilItIsCleared)
{
    // The average is count / 2, so four entries give the upper of the two middle ones. The highest
    // is count - 1, but stays at 0 for an empty list.
    const struct {
        ENUM_START_BITRATE_LEVEL level;
        int count;
        int index;
    } cases[] = {{START_BITRATE_LOWEST, 5, 0},
                 {START_BITRATE_AVERAGE, 5, 2},
                 {START_BITRATE_AVERAGE, 4, 2},
                 {START_BITRATE_HIGHEST, 5, 4},
                 {START_BITRATE_HIGHEST, 0, 0}};
    for (const auto& c : cases) {
        rule->SetStartBitrateLevel(c.level);
        EXPECT_TRUE(rule->IfStartBitrateSet());
        EXPECT_EQ(rule->GetIndexByStartBitrateLevel(c.count), c.index);
    }
    // The loop left the level at HIGHEST, so index 0 instead of 4 shows that clearing removes the
    // level together with the number.
    rule->SetStartBitrate(1);
    rule->ClearStartBitrate();
    EXPECT_FALSE(rule->IfStartBitrateSet());
    EXPECT_EQ(rule->GetIndexByStartBitrateLevel(5), 0);
}

TEST_P(EitherRule, MatchingIsExactAndPrefersTheLaterOfTwoEqualBandwidths)
{
    EXPECT_EQ(rule->GetMatchedVideoStreamIndex(500'000), 0);
    EXPECT_EQ(rule->GetMatchedVideoStreamIndex(128'000), kNoStreamIndex);
    // Indices 1 and 2 of the audio list both have 128'000.
    EXPECT_EQ(rule->GetMatchedAudioStreamIndex(128'000), 2);
}

TEST_P(EitherRule, AVariantLimitCutsTheVideoListAndMovesTheStreamInsideIt)
{
    EXPECT_EQ(rule->DashSetVariantInfo(nullptr), -1);
    // The bandwidth must lie below the limit, so 2'000'000 shuts out the 2'000'000 entry, while
    // width and height may equal theirs, as 1280 x 720 does in the first row. The third row cuts
    // by width alone, the fourth by height.
    const struct {
        _VariantData limit;
        int highest;
    } cases[] = {{{2'500'000, 1280, 720}, 2},
                 {{2'000'000, 1920, 1080}, 1},
                 {{9'000'000, 1279, 1080}, 1},
                 {{9'000'000, 1920, 360}, 0}};
    for (const auto& c : cases) {
        // Restores the full list, which the previous case has cut.
        rule->SetStreamInfos(kVideoLadder, StreamType::Video);
        rule->SetPlaceHolderBitrate(4'000'000, StreamType::Video);
        EXPECT_EQ(rule->DashSetVariantInfo(&c.limit), 0);
        EXPECT_EQ(rule->GetMatchedVideoStreamIndex(kVideoLadder[c.highest + 1].bandwidth), kNoStreamIndex);
        // Index 3 no longer exists after the cut. The rule must answer with the highest entry
        // left, even though the bandwidth would carry more.
        EXPECT_EQ(rule->ProcessAdaptiveSeg(3, 9000, 9'000'000, StreamType::Video), c.highest);
    }
    EXPECT_EQ(rule->GetMatchedAudioStreamIndex(128'000), 2);
}

TEST_P(EitherRule, NoIndexAndNoListLeadsOutsideAList)
{
    for (StreamType type : {StreamType::Video, StreamType::Audio}) {
        // The audio list contains this bitrate and the video list does not, so both a known and an
        // unknown current bitrate are tried.
        rule->SetPlaceHolderBitrate(128'000, type);
        for (int curIdx : {INT32_MIN, -2, 4, INT32_MAX}) {
            const int index = rule->ProcessAdaptiveSeg(curIdx, 9000, 1'500'000, type);
            // Index 3 of the video list is out of reach as well, since 1'500'000 cannot carry
            // 4'000'000.
            EXPECT_TRUE(index >= kNoStreamIndex && index <= 2) << curIdx << " gave " << index;
        }
        rule->SetStreamInfos({}, type);
        rule->SetPlaceHolderBitrate(128'000, type);
        EXPECT_LE(rule->ProcessAdaptiveSeg(2, 9000, 1'500'000, type), 2);
    }
}

TEST_P(EitherRule, NothingSwitchesWhileSwitchingIsOff)
{
    rule->SetPlaceHolderBitrate(4'000'000, StreamType::Video);
    rule->SetEnableSwitch(false);
    // At 100'000 the rule would leave the top entry at once, so no index here can come from the
    // switch alone.
    EXPECT_EQ(rule->ProcessAdaptiveSeg(3, 9000, 100'000, StreamType::Video), kNoStreamIndex);
    rule->SetEnableSwitch(true);
    // The bandwidth is below even the lowest entry, and the lowest is still the answer.
    EXPECT_EQ(rule->ProcessAdaptiveSeg(3, 9000, 100'000, StreamType::Video), 0);
}

}  // namespace
