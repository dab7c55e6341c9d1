/*
 * Checks which of several base URLs is chosen, and how a failure moves the choice on. The choice
 * and the blacklisting are states of the entries in the list itself, so the calls work on one list
 * in turn: select, blacklist what was chosen, ask for an alternative, select again. The last test
 * carries such a list from a request back into the manifest and through a refresh.
 */
#include <map>

#include "Manifests.h"
#include "support/Platform.h"

namespace {

using namespace manifests;
using State = BaseURLType::State;

BaseURLType Entry(const std::string& url, uint32_t priority, uint32_t weight, const std::string& location = "")
{
    BaseURLType entry(url);
    entry.m_priority = priority;
    entry.m_weight = weight;
    entry.m_serviceLocation = location;
    return entry;
}

TEST(BaseUrl, PicksTheBestPriorityByWeightAndStaysWithIt)
{
    testsupport::FakeClock clock;
    std::map<std::string, int> picks;
    // Each round needs a fresh list, because a used one would repeat its choice; the second call
    // checks just that after the clock has moved. Weights 3 and 1 give "heavy" 750 of 1000 picks,
    // and 60 is over four standard deviations of about 14. Weight 0 and the lower-ranked "backup"
    // must not be picked.
    for (int i = 0; i < 1000; ++i) {
        std::vector list{Entry("backup", 2, 100), Entry("heavy", 1, 3), Entry("idle", 1, 0), Entry("light", 1, 1)};
        const std::string pick = BaseURLType::selectBaseURL(list).m_url;
        ++picks[pick];
        clock.Advance(1000);
        ASSERT_EQ(BaseURLType::selectBaseURL(list).m_url, pick);
    }
    EXPECT_NEAR(picks["heavy"], 750, 60);
    EXPECT_EQ(picks["heavy"] + picks["light"], 1000);
}

TEST(BaseUrl, ExtremeLists)
{
    const auto pickFrom = [](std::vector<BaseURLType> list) { return BaseURLType::selectBaseURL(list).m_url; };
    EXPECT_EQ(pickFrom({}), "");
    // A weight of 0 does not matter to a sole candidate, but two such entries leave nothing to
    // draw from. In the last list the sum of the weights exceeds 32 bits.
    EXPECT_EQ(pickFrom({Entry("only", 1, 0)}), "only");
    EXPECT_EQ(pickFrom({Entry("a", 1, 0), Entry("b", 1, 0)}), "");
    EXPECT_NE(pickFrom({Entry("a", 1, UINT32_MAX), Entry("b", 1, UINT32_MAX)}), "");
}

TEST(BaseUrl, AFailureTakesItsLocationAndItsPriorityWithIt)
{
    std::vector list{Entry("a1", 1, 1, "A"), Entry("a2", 2, 1, "A"), Entry("b1", 1, 0, "B"), Entry("b2", 2, 1, "B")};
    // Nothing is chosen yet, so this must have no effect: "a1" can still be picked afterwards. It
    // is certain to be, as "b1" of the same priority has weight 0.
    BaseURLType::blacklistChosenBaseURL(list);
    EXPECT_EQ(BaseURLType::getChosenServiceLocation(list), "");
    ASSERT_EQ(BaseURLType::selectBaseURL(list).m_url, "a1");

    // The failure of "a1" rules out "a2" through location A and "b1" through priority 1, which
    // leaves "b2". Once that is chosen, no alternative remains.
    BaseURLType::blacklistChosenBaseURL(list);
    EXPECT_TRUE(BaseURLType::ifAlternativeBaseURLExsits(list));
    EXPECT_EQ(BaseURLType::selectBaseURL(list).m_url, "b2");
    EXPECT_EQ(BaseURLType::getChosenServiceLocation(list), "B");
    EXPECT_FALSE(BaseURLType::ifAlternativeBaseURLExsits(list));

    BaseURLType::blacklistChosenBaseURL(list);
    EXPECT_EQ(BaseURLType::selectBaseURL(list).m_url, "");
}

// Without a service location an entry stands for its own server, which a second entry of that URL shares.
TEST(BaseUrl, AnEntryWithoutServiceLocationIsALocationOfItsOwn)
{
    std::vector list{Entry("http://a.test/", 1, 1), Entry("http://b.test/", 2, 1), Entry("http://a.test/", 3, 1)};
    ASSERT_EQ(BaseURLType::selectBaseURL(list).m_url, "http://a.test/");
    BaseURLType::blacklistChosenBaseURL(list);
    ASSERT_TRUE(BaseURLType::ifAlternativeBaseURLExsits(list));
    EXPECT_EQ(BaseURLType::selectBaseURL(list).m_url, "http://b.test/");
    EXPECT_EQ(BaseURLType::getChosenServiceLocation(list), "");

    // The third entry fell together with the first, whose URL it has, so nothing is left after the
    // second.
    BaseURLType::blacklistChosenBaseURL(list);
    EXPECT_FALSE(BaseURLType::ifAlternativeBaseURLExsits(list));
}

TEST(BaseUrl, StatesPassOnlyBetweenEqualEntries)
{
    std::vector source{Entry("a", 1, 1)};
    source[0].m_state = State::Blacklisted;
    // The second entry has the same URL but another weight, so it counts as a different entry and
    // stays free.
    std::vector target{Entry("a", 1, 1), Entry("a", 1, 2)};
    BaseURLType::updateBaseURLs(target, source);
    EXPECT_EQ(target[0].m_state, State::Blacklisted);
    EXPECT_EQ(target[1].m_state, State::Free);
}

TEST(BaseUrl, AFailoverReachesEveryRepresentationAndOutlastsARefresh)
{
    const std::string content =
        "<BaseURL priority='1' serviceLocation='A'>http://a.test/</BaseURL>"
        "<BaseURL priority='2' serviceLocation='B'>http://b.test/</BaseURL>" +
        PeriodXml("", SetXml() + SetXml(kAudio));
    MpdContainer mpd = Load(kLive, content);
    SegmentInfo request;
    ASSERT_TRUE(FirstRep(mpd)->getMediaSegment(1, request));
    EXPECT_EQ(request.m_url, "http://a.test/1");

    // The request carries its own list of base URLs. The failover is made there and then handed to
    // the manifest, where the audio set, which did not fail itself, must follow.
    BaseURLType::blacklistChosenBaseURL(request.m_baseURLs);
    BaseURLType::selectBaseURL(request.m_baseURLs);
    mpd.updateBaseURLs(request.m_baseURLs);
    EXPECT_EQ(FirstRep(mpd, 1)->selectBaseUrl().m_url, "http://b.test/");

    MpdContainer refreshed = Load(kLive, content);
    // One variable serves for the five flags, since none of them is looked at.
    bool flag = false;
    mpd.updateWithNewMpd(refreshed, &flag, &flag, &flag, &flag, &flag);
    ASSERT_TRUE(FirstRep(mpd)->getMediaSegment(2, request));
    EXPECT_EQ(request.m_url, "http://b.test/2");
}

}  // namespace
