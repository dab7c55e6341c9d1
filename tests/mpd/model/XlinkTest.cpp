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

}  // namespace
