/*
 * Checks which track index a request ends up with when a Period is searched by language, by
 * selection priority or by preselection. PeriodOf builds the Period from a short list of sets, and
 * each test runs one chooser on it and reads the index back from a TrackRequest. An index counts
 * the sets of one type from 0, and kNone stands for no choice. Most cases start from a fresh
 * request, so that an earlier choice cannot leak into the next one.
 */
#include "presentation/TrackChoice.h"

#include <gtest/gtest.h>

#include "presentation/LanguageCodes.h"

namespace dashengine {
namespace {

constexpr int kNone = TrackRequest::kNone;

struct Set {
    const char* lang;
    uint32_t priority = 0;
};

// Each set follows a video set, which no track index may count. The ids are 10, 11, ...
Period PeriodOf(StreamType type, const std::vector<Set>& sets)
{
    Period period;
    uint32_t id = 10;
    for (const Set& set : sets) {
        // With the video sets in between, three audio sets lie at positions 1, 3 and 5 of the
        // Period but must be found as tracks 0, 1 and 2.
        period.m_adaptationSets.emplace_back(std::make_shared<AdaptationSet>())->m_streamType = StreamType::Video;
        AdaptationSet& added = *period.m_adaptationSets.emplace_back(std::make_shared<AdaptationSet>());
        added.m_streamType = type;
        added.m_id = id++;
        added.m_lang = set.lang;
        added.m_selectionPriority = set.priority;
    }
    return period;
}

TEST(TrackChoice, LanguageCodes)
{
    EXPECT_EQ(LanguageCodeOf("ger"), "de");
    EXPECT_EQ(LanguageCodeOf("deu"), "de");
    // An empty code and no code at all are different answers: the first is a value, the second is
    // nullopt.
    EXPECT_EQ(LanguageCodeOf("GER"), "");
    EXPECT_EQ(LanguageCodeOf("en-GB"), std::nullopt);
}

TEST(TrackChoice, AudioByLanguage)
{
    const Period period = PeriodOf(StreamType::Audio, {{"de"}, {"fr-CA"}, {"eng"}});
    // "fre" finds "fr-CA" and "en" finds "eng", so both spelling and region are levelled out.
    // "xyz" falls back to track 0, while "it" and "e" choose nothing.
    const std::pair<const char*, int> cases[] = {{"fre", 1}, {"eng", 2},    {"en", 2},
                                                 {"xyz", 0}, {"it", kNone}, {"e", kNone}};
    for (const auto& [language, track] : cases) {
        TrackRequest request;
        EXPECT_EQ(ApplyPreferredAudioLang(&period, 0, language, request), track != kNone) << language;
        EXPECT_EQ(request.trackIndex, track) << language;
    }
}

TEST(TrackChoice, SubtitlesByMainThenSecondLanguage)
{
    const Period period = PeriodOf(StreamType::Text, {{"fr"}, {"en"}, {"de"}});
    // The main language wins over an earlier set in the second one. In the last case "x" as second
    // language prevents any choice, although track 2 matches "de".
    const std::tuple<const char*, const char*, int> cases[] = {
        {"de", "en", 2}, {"it", "en", 1}, {"it", "es", kNone}, {"de", "x", kNone}};
    for (const auto& [main, second, track] : cases) {
        TrackRequest request;
        ApplyPreferredSubtitleLang(&period, 0, main, second, request);
        EXPECT_EQ(request.trackIndex, track) << main << ' ' << second;
    }
}

TEST(TrackChoice, BySelectionPriority)
{
    // The highest priority wins, and the first of equals: 2, 5, 5 gives track 1. Where all
    // priorities are 0 the last set is taken instead, here track 2.
    const std::pair<std::vector<Set>, int> cases[] = {
        {{{"", 2}, {"", 5}, {"", 5}}, 1}, {{{"", 0}, {"", 0}, {"", 0}}, 2}, {{{"", 5}, {"", 0}}, 0}, {{}, kNone}};
    for (const auto& [sets, track] : cases) {
        const Period period = PeriodOf(StreamType::Audio, sets);
        TrackRequest request;
        ApplySelectPriorForAdaptSet(&period, 0, StreamType::Audio, request);
        EXPECT_EQ(request.trackIndex, track);
    }
}

TEST(TrackChoice, APreselectionNamesItsSetAndPrefersTheMainRole)
{
    const Period period = PeriodOf(StreamType::Audio, {{"en"}, {"en"}, {"de"}});
    // Only "b" can win for English: its first id, 11, is the second audio set and so track 1, and
    // its role beats the "dub" of "a". The ids of "c" and "d" match no set.
    _PreselectionInfos infos[] = {{"a", 1, "10", "en", "dub", 0, 0},
                                  {"b", 2, "11 9", "en", "main", 0, 0},
                                  {"c", 3, "none", "de", "main", 0, 0},
                                  {"d", 4, "99", "fr", "main", 0, 0}};
    // Shared by the failing calls and the one that succeeds, so the checks at the end also cover
    // what the failures left behind.
    TrackRequest request;
    for (const char* language : {"de", "fr", "it"})
        EXPECT_FALSE(ApplyPreselectionInfo(&period, 0, language, infos, 4, request)) << language;

    ASSERT_TRUE(ApplyPreselectionInfo(&period, 0, "eng", infos, 4, request));
    EXPECT_TRUE(request.Names(StreamType::Audio));
    EXPECT_EQ(request.trackIndex, 1);
    for (const _PreselectionInfos& info : infos) EXPECT_EQ(info.selected, info.tag == 2);
}

}  // namespace
}  // namespace dashengine
