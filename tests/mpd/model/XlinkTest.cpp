#include "Manifests.h"

namespace {

using namespace manifests;
using testing::ElementsAre;

const std::string kRemote = " href='remote.xml' actuate='onLoad'";

TEST(Xlink, SplicesPeriodsInTheOrderOfTheirReferences)
{
    MpdContainer mpd = Parse("", PeriodXml("id='first'") + PeriodXml("id='link1'" + kRemote, "") +
                                     PeriodXml("id='link2'" + kRemote, "") + PeriodXml("id='last'"));
    mpd.loadXlink(PeriodXml("id='a'") + PeriodXml("id='b'"));
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("first", "a", "b", "link2", "last"));
    mpd.loadXlink("");
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("first", "a", "b", "last"));
    EXPECT_TRUE(mpd.m_externalXlinks.empty());
}

TEST(Xlink, ASplicedSetInheritsFromWhereItWasReferenced)
{
    const std::string sets = SetXml("id='1'") + SetXml("id='2'" + kRemote, "") + SetXml("id='3'");
    MpdContainer mpd = Parse(kLive, PeriodXml("") + PeriodXml("", "<BaseURL>two/</BaseURL>" + kNumbered + sets));
    mpd.loadXlink(SetXml("id='9'", RepXml("remote", "")));
    EXPECT_THAT(Ids(mpd.m_periods[1]->m_adaptationSets), ElementsAre(1, 9, 3));
    SegmentInfo info;
    ASSERT_TRUE(FirstRep(mpd, 1, 1)->getMediaSegment(4, info));
    EXPECT_EQ(info.m_url, kOrigin + "two/4");
}

TEST(Xlink, AFailureConsumesTheReferenceAndKeepsTheTree)
{
    MpdContainer mpd = Parse("", PeriodXml("id='link1'" + kRemote, "") + PeriodXml("id='link2'" + kRemote, ""));
    mpd.loadXlink(PeriodXml("id='whole'") + "<Period id='cut'");
    EXPECT_EQ(mpd.m_externalXlinks.size(), 1u);
    mpd.forceEraseTheFailLink();
    EXPECT_TRUE(mpd.m_externalXlinks.empty());

    mpd.forceEraseTheFailLink();
    mpd.loadXlink(PeriodXml("id='unasked'"));
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("link1", "link2"));
}

// A refresh repeats its links, and takes what they answered from the presentation that it is merged into.
TEST(Xlink, ARefreshTakesTheAnswersItsLinksGaveBefore)
{
    const std::string refreshed = PeriodXml("id='before'") + PeriodXml("id='ad' start='PT10S'" + kRemote, "") +
                                  PeriodXml("id='after' start='PT20S'");
    const struct {
        const char* name;
        std::optional<std::string> answer;
        std::vector<std::string> ids;
        const char* times;
    } cases[] = {
        {"a Period in its place",
         PeriodXml("duration='PT4S'"),
         {"before", "ad", "after"},
         "0+10000 10000+4000 20000+-1"},
        {"a failure", std::nullopt, {"before", "after"}, "0+10000 20000+-1"},
        {"a Period without sets", "<Period duration='PT4S'/>", {"before", "after"}, "0+10000 20000+-1"},
    };
    for (const auto& c : cases) {
        MpdContainer mpd = Load(kLive, PeriodXml("id='before'"));
        mpd.m_xlinkAnswers = {{"remote.xml", c.answer}, {"gone.xml", std::nullopt}};
        MpdContainer newer = Parse(kLive, refreshed);
        newer.resolveKnownXlinks(mpd.m_xlinkAnswers);
        EXPECT_TRUE(newer.m_externalXlinks.empty()) << c.name;
        ASSERT_TRUE(newer.postProcess());
        bool flags[5] = {};
        mpd.updateWithNewMpd(newer, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]);
        newer.cleanup();
        EXPECT_EQ(Ids(mpd.m_periods), c.ids) << c.name;
        EXPECT_EQ(PeriodTimes(mpd), c.times) << c.name;
        EXPECT_THAT(mpd.m_xlinkAnswers, ElementsAre(testing::Key("remote.xml"))) << c.name;
    }

    MpdContainer newer = Parse(kLive, refreshed);
    newer.resolveKnownXlinks({{"other.xml", std::nullopt}});
    EXPECT_EQ(newer.m_externalXlinks.size(), 1u) << "a link without an answer waits";
}

}  // namespace
