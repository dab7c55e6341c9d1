/*
 * Follows remote Periods and sets from parsing to merging. Parsing queues their links in
 * m_externalXlinks; loadXlink or forceEraseTheFailLink then settles the front one, and the outcome
 * stays in m_xlinkAnswers for later refreshes. A refresh goes through resolveKnownXlinks,
 * postProcess, updateWithNewMpd and cleanup, in that order. Known answers have to be in place
 * before post-processing, because it derives times from them and drops Periods left without sets.
 */
#include "Manifests.h"

namespace {

using namespace manifests;
using testing::ElementsAre;

// Starts with a space because it is appended directly to other attributes. All tests share this
// one link, so places can be told apart only by something other than the address.
const std::string kRemote = " href='remote.xml' actuate='onLoad'";

// As the live presentation merges a refresh: the links it still waits for are its own to fetch.
void MergeAsLive(MpdContainer& mpd, MpdContainer newer)
{
    // Has to come before the queue is moved, so that only links without a known answer are left to
    // fetch.
    newer.resolveKnownXlinks(mpd.m_xlinkAnswers);
    // Replaces the old queue instead of adding to it; a link that both manifests contain would
    // otherwise be waited for twice.
    mpd.m_externalXlinks = std::move(newer.m_externalXlinks);
    ASSERT_TRUE(newer.postProcess());
    // updateWithNewMpd reports through these five flags; the tests look at the merged tree
    // instead.
    bool flags[5] = {};
    mpd.updateWithNewMpd(newer, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]);
    newer.cleanup();
}

TEST(Xlink, SplicesPeriodsInTheOrderOfTheirReferences)
{
    MpdContainer mpd = Parse("", PeriodXml("id='first'") + PeriodXml("id='link1'" + kRemote, "") +
                                     PeriodXml("id='link2'" + kRemote, "") + PeriodXml("id='last'"));
    // Answers belong to the links in queue order, so this one replaces link1 with two Periods and
    // moves link2 from index 2 to 3.
    mpd.loadXlink(PeriodXml("id='a'") + PeriodXml("id='b'"));
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("first", "a", "b", "link2", "last"));
    // An answer without a Period leaves the reference as a failure does, for post-processing to drop.
    mpd.loadXlink("");
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("first", "a", "b", "link2", "last"));
    EXPECT_TRUE(mpd.m_periods[3]->m_adaptationSets.empty());
    // The empty answer has used up link2 although the tree did not change.
    EXPECT_TRUE(mpd.m_externalXlinks.empty());
}

TEST(Xlink, ASplicedSetInheritsFromWhereItWasReferenced)
{
    const std::string sets = SetXml("id='1'") + SetXml("id='2'" + kRemote, "") + SetXml("id='3'");
    // The base and the segment template stand only on the second Period. The remote Representation
    // brings no addressing of its own, so number 4 can become two/4 only if the spliced set
    // inherits from that Period.
    MpdContainer mpd = Parse(kLive, PeriodXml("") + PeriodXml("", "<BaseURL>two/</BaseURL>" + kNumbered + sets));
    mpd.loadXlink(SetXml("id='9'", RepXml("remote", "")));
    // The answer takes the exact place of set 2, between its neighbours.
    EXPECT_THAT(Ids(mpd.m_periods[1]->m_adaptationSets), ElementsAre(1, 9, 3));
    SegmentInfo info;
    ASSERT_TRUE(FirstRep(mpd, 1, 1)->getMediaSegment(4, info));
    EXPECT_EQ(info.m_url, kOrigin + "two/4");
}

TEST(Xlink, AFailureConsumesTheReferenceAndKeepsTheTree)
{
    MpdContainer mpd = Parse("", PeriodXml("id='link1'" + kRemote, "") + PeriodXml("id='link2'" + kRemote, ""));
    // The first Period of this answer is complete but the second is cut off. The answer is refused
    // as a whole, so 'whole' does not appear either, yet link1 is used up.
    mpd.loadXlink(PeriodXml("id='whole'") + "<Period id='cut'");
    EXPECT_EQ(mpd.m_externalXlinks.size(), 1u);
    mpd.forceEraseTheFailLink();
    EXPECT_TRUE(mpd.m_externalXlinks.empty());

    // With the queue empty, neither a failure nor an answer may touch the tree.
    mpd.forceEraseTheFailLink();
    mpd.loadXlink(PeriodXml("id='unasked'"));
    EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("link1", "link2"));
}

// A refresh repeats its links, and takes what they answered from the presentation that it is merged into.
TEST(Xlink, ARefreshTakesTheAnswersItsLinksGaveBefore)
{
    const std::string refreshed = PeriodXml("id='before'") + PeriodXml("id='ad' start='PT10S'" + kRemote, "") +
                                  PeriodXml("id='after' start='PT20S'");
    // A failure is std::nullopt, distinct from an empty body, which is an answer with no text.
    // Where the remote Period is dropped, 'before' still ends at 10000, the start of the lost
    // place, and a gap remains up to 20000.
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
        {"an empty body", std::string(), {"before", "after"}, "0+10000 20000+-1"},
    };
    for (const auto& c : cases) {
        // Stands in for the presentation at the time its link was settled; only its recorded
        // answers are used further on.
        MpdContainer earlier = Parse(kLive, refreshed);
        if (c.answer) {
            earlier.loadXlink(*c.answer);
        } else {
            earlier.forceEraseTheFailLink();
        }
        MpdContainer mpd = Load(kLive, PeriodXml("id='before'"));
        mpd.m_xlinkAnswers = earlier.m_xlinkAnswers;
        // An entry without a matching link must disappear in the merge, or the answers would grow
        // with each refresh. The comparison with earlier.m_xlinkAnswers below checks that.
        mpd.m_xlinkAnswers["a link the refresh no longer has"] = std::nullopt;
        MpdContainer newer = Parse(kLive, refreshed);
        newer.resolveKnownXlinks(mpd.m_xlinkAnswers);
        EXPECT_TRUE(newer.m_externalXlinks.empty()) << c.name;
        ASSERT_TRUE(newer.postProcess());
        bool flags[5] = {};
        mpd.updateWithNewMpd(newer, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4]);
        newer.cleanup();
        EXPECT_EQ(Ids(mpd.m_periods), c.ids) << c.name;
        EXPECT_EQ(PeriodTimes(mpd), c.times) << c.name;
        EXPECT_EQ(mpd.m_xlinkAnswers, earlier.m_xlinkAnswers) << c.name;
    }
}

// Until its link answers, a remote Period holds its place, so that the Period before it ends there and the next merge
// fills it in.
TEST(Xlink, ALinkStillUnansweredHoldsItsPlace)
{
    const std::string refreshed = PeriodXml("id='before'") + PeriodXml("id='ad' start='PT10S'" + kRemote, "");
    const struct {
        std::optional<std::string> answer;
        const char* times;
    } cases[] = {{PeriodXml("duration='PT4S'"), "0+10000 10000+4000"}, {std::nullopt, "0+10000"}};
    for (const auto& c : cases) {
        MpdContainer mpd = Load(kLive, PeriodXml("id='before'"));
        MergeAsLive(mpd, Parse(kLive, refreshed));
        EXPECT_THAT(Ids(mpd.m_periods), ElementsAre("before", "ad"));
        // 'before' had no duration of its own and is closed by the start of the waiting place,
        // which stays open itself.
        EXPECT_EQ(PeriodTimes(mpd), "0+10000 10000+-1");
        EXPECT_TRUE(mpd.m_periods.back()->m_adaptationSets.empty());
        ASSERT_EQ(mpd.m_externalXlinks.size(), 1u);

        if (c.answer) {
            mpd.loadXlink(*c.answer);
        } else {
            mpd.forceEraseTheFailLink();
        }
        EXPECT_TRUE(mpd.m_externalXlinks.empty());
        // Settling the link records the outcome; this second merge, with the same manifest text,
        // is what applies it to the times.
        MergeAsLive(mpd, Parse(kLive, refreshed));
        EXPECT_EQ(PeriodTimes(mpd), c.times);
        // The last Period is the filled 'ad' after an answer and 'before' after a failure; either
        // one has sets.
        EXPECT_FALSE(mpd.m_periods.back()->m_adaptationSets.empty());
    }
}

// A remote Period that waited for its link: filled by the answer, which brings its own id, event streams and base;
// left empty, erased with the Periods after it kept.
TEST(Xlink, AWaitingPlaceIsFilledByItsAnswerOrErased)
{
    const std::string refreshed = PeriodXml("id='before'") + PeriodXml("id='ad' start='PT10S'" + kRemote, "") +
                                  PeriodXml("id='after' start='PT14S'");
    // The answer has no start, so 'spot' keeps the 10 s of the reference, while its own id
    // replaces 'ad'.
    const std::string answer =
        PeriodXml("id='spot'", "<BaseURL>ads/</BaseURL><EventStream schemeIdUri='urn:spot'/>" + kNumbered + SetXml());

    MpdContainer filled = Load(kLive, PeriodXml("id='before'"));
    MergeAsLive(filled, Parse(kLive, refreshed));
    // The place is already in the merged tree, so the answer has to reach it through the following
    // merge as well.
    filled.loadXlink(answer);
    MergeAsLive(filled, Parse(kLive, refreshed));
    ASSERT_THAT(Ids(filled.m_periods), ElementsAre("before", "spot", "after"));
    ASSERT_EQ(filled.m_periods[1]->m_eventStreams.size(), 1u);
    EXPECT_EQ(filled.m_periods[1]->m_eventStreams[0].m_schemeIdUri, "urn:spot");
    SegmentInfo info;
    ASSERT_TRUE(FirstRep(filled, 0, 1)->getMediaSegment(1, info));
    // The answer's relative base is resolved against the manifest's origin.
    EXPECT_EQ(info.m_url, kOrigin + "ads/1");

    MpdContainer erased = Load(kLive, PeriodXml("id='before'"));
    MergeAsLive(erased, Parse(kLive, refreshed));
    erased.forceEraseTheFailLink();
    MergeAsLive(erased, Parse(kLive, refreshed));
    EXPECT_THAT(Ids(erased.m_periods), ElementsAre("before", "after"));
    // Erasing the place does not stretch 'before' to fill it: its end stays at 10000 and the next
    // Period starts at 14000.
    EXPECT_EQ(PeriodTimes(erased), "0+10000 14000+-1");
}

// Packagers put every break of a channel under the same link.
TEST(Xlink, EachPlaceOfALinkHasItsOwnAnswer)
{
    const auto remoteAt = [](const std::string& id, const std::string& start) {
        return PeriodXml("id='" + id + "' start='" + start + "'" + kRemote, "");
    };
    const std::string first = PeriodXml("id='before'") + remoteAt("ad1", "PT10S") + PeriodXml("id='mid' start='PT20S'");
    // The refresh keeps the answered break and adds one at 30 s under the same address.
    const std::string second = first + remoteAt("ad2", "PT30S") + PeriodXml("id='after' start='PT40S'");

    MpdContainer earlier = Parse(kLive, first);
    earlier.loadXlink(PeriodXml("duration='PT4S'"));
    MpdContainer refreshed = Parse(kLive, second);
    refreshed.resolveKnownXlinks(earlier.m_xlinkAnswers);
    // ad1 is settled by the earlier answer. If the address alone identified a link, ad2 would
    // wrongly take that answer too and nothing would be queued.
    ASSERT_EQ(refreshed.m_externalXlinks.size(), 1u) << "a new break is fetched";
    refreshed.loadXlink(PeriodXml("duration='PT2S'"));

    MpdContainer again = Parse(kLive, second);
    // By now the answers cover both places: the one for ad1 was carried over by resolving, and the
    // one for ad2 was added by loading.
    again.resolveKnownXlinks(refreshed.m_xlinkAnswers);
    EXPECT_TRUE(again.m_externalXlinks.empty());
    ASSERT_TRUE(again.postProcess());
    EXPECT_THAT(Ids(again.m_periods), ElementsAre("before", "ad1", "mid", "ad2", "after"));
    EXPECT_EQ(PeriodTimes(again), "0+10000 10000+4000 20000+10000 30000+2000 40000+-1");
}

// Nor need they give the breaks an id: each place is known by its start.
TEST(Xlink, EachPlaceOfALinkWithoutIdHasItsOwnAnswer)
{
    const auto remoteAt = [](const std::string& start) { return PeriodXml("start='" + start + "'" + kRemote, ""); };
    const std::string text = PeriodXml("id='before'") + remoteAt("PT10S") + PeriodXml("id='mid' start='PT20S'") +
                             remoteAt("PT30S") + PeriodXml("id='after' start='PT40S'");

    MpdContainer first = Parse(kLive, text);
    ASSERT_EQ(first.m_externalXlinks.size(), 2u);
    // The first answer goes to the break at 10 s, the second to the one at 30 s. Their different
    // durations, 4000 and 2000, reveal a swap after the refresh.
    first.loadXlink(PeriodXml("id='ad1' duration='PT4S'"));
    first.loadXlink(PeriodXml("id='ad2' duration='PT2S'"));
    MpdContainer again = Parse(kLive, text);
    again.resolveKnownXlinks(first.m_xlinkAnswers);
    EXPECT_TRUE(again.m_externalXlinks.empty());
    ASSERT_TRUE(again.postProcess());
    EXPECT_THAT(Ids(again.m_periods), ElementsAre("before", "ad1", "mid", "ad2", "after"));
    EXPECT_EQ(PeriodTimes(again), "0+10000 10000+4000 20000+10000 30000+2000 40000+-1");
}

}  // namespace
