// Which AdaptationSet plays: the host's own choice, its preferences, and what the device can decode.
#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

constexpr char kHbbTvApp[] = "org.zorvik.hbbtv";

// The tracks of the presentation by their ids.
class NamedTracks : public EndToEnd {
protected:
    // The described sets share lang="en" with the plain English ones, so this descriptor is what
    // tells the two apart.
    static constexpr char kDescribed[] =
        R"(<Accessibility schemeIdUri="urn:tva:metadata:cs:AudioPurposeCS:2007" value="1"/>)";

    // Registers a track and hands back the map's own copy, so that a set can be listed and named
    // in one expression. Ids must differ within a fixture: a second track with the same id would
    // replace the first, and the expectations would look up the wrong one.
    const Track& Add(const Track& track) { return tracks[track.id] = track; }

    // Has to stay in the base class: the presentations of the derived fixtures call Add while they
    // are being initialised, so the map must already be constructed by then.
    std::map<std::string, Track> tracks;
};

class ManyTracks : public NamedTracks {
protected:
    const Track video = Video("v");
    // A TrackChoice counts sets within their type, in this order: audio 0 is "en", 1 "de", 2 "fr",
    // 3 "described"; subtitles 0 is "sub-en", 1 "sub-nl". Moving a set changes what the rows below
    // mean. With no choice and no preference "de" wins, as its priority 5 beats the 2 of "fr" and
    // the default of 1.
    const Presentation presentation = OnePeriod({
        video,
        {Add(Audio("en")), R"(lang="en")"},
        {Add(Audio("de")), R"(lang="de" selectionPriority="5")"},
        {Add(Audio("fr")), R"(lang="fr-CA" selectionPriority="2")"},
        {Add(Audio("described")), R"(lang="en")", kDescribed},
        {Add(Subtitles("sub-en")), R"(lang="en")"},
        {Add(Subtitles("sub-nl")), R"(lang="nl")"},
    });
};

struct ChoiceRow {
    const char* name;
    // Runs before the open, on the id of the test's own host.
    std::function<void(int id)> prefer;
    TrackChoice choice;
    const char* audio;
    // The first subtitle set, which is what plays when neither a choice nor an effective
    // preference says otherwise.
    const char* subtitles = "sub-en";
};

void PreferFrench(int id)
{
    // The three-letter code has to match sets that say "fr" or "fr-CA", so this also covers the
    // mapping between code forms and the region being ignored.
    EXPECT_EQ(DashSetPreferredLanguage(id, "fre"), DASH_DONE);
}

void PreferAudioDescription(int id)
{
    EXPECT_EQ(DashUpdateSetting(id, R"({"accessibility":{"audio_description":true}})"), DASH_OK);
}

void PreferFinnishThenDutchSubtitles(int id)
{
    // No set offers Finnish, so the decision falls to the second language, where "dut" has to
    // match lang="nl".
    EXPECT_EQ(DashSetPreferredSubtitleMainLanguage(id, "fi"), DASH_DONE);
    EXPECT_EQ(DashSetPreferredSubtitleSubLanguage(id, "dut"), DASH_DONE);
}

const ChoiceRow kChoices[] = {
    {"SelectionPriority", [](int) {}, {}, "de"},
    {"PreferredLanguage", PreferFrench, {}, "fr"},
    {"PreferredLanguageNotOffered", [](int id) { DashSetPreferredLanguage(id, "sv"); }, {}, "de"},
    {"OwnChoiceOverPreference", PreferFrench, {kAudio, 0}, "en"},
    {"OwnChoiceOfSubtitles", PreferFrench, {kSubtitle, 1}, "fr", "sub-nl"},
    {"AudioDescriptionOverOwnChoice", PreferAudioDescription, {kAudio, 0}, "described"},
    {"PreferredSubtitlesOfAnHbbTvApplication",
     [](int id) {
         // The application id is the one difference from the last row: with it the Dutch subtitles
         // play, without it the same two languages have no effect and "sub-en" stays.
         DashSetAppId(id, kHbbTvApp);
         PreferFinnishThenDutchSubtitles(id);
     },
     {},
     "de",
     "sub-nl"},
    {"PreferredSubtitlesOfAnyOtherApplication", PreferFinnishThenDutchSubtitles, {}, "de"},
};

class Choice : public ManyTracks, public testing::WithParamInterface<ChoiceRow> {};
// RowName turns each row's name into part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(, Choice, testing::ValuesIn(kChoices), RowName());

TEST_P(Choice, DecidesWhatPlays)
{
    const ChoiceRow& row = GetParam();
    row.prefer(host.Id());
    ASSERT_EQ(host.Open(Publish(origin, presentation), 0, row.choice), DASH_OK);
    // A row that misspells a track fails here, because at() throws where operator[] would quietly
    // add an empty track.
    EXPECT_TRUE(Delivers(host, {video, tracks.at(row.audio), tracks.at(row.subtitles)}));
}

// The preference would pick "sub-nl" through its second language, but the host names subtitle set
// 0, and that wins.
TEST_F(EndToEnd, AnHbbTvApplicationsOwnChoiceOfSubtitlesHoldsWithoutAudio)
{
    DashSetAppId(host.Id(), kHbbTvApp);
    PreferFinnishThenDutchSubtitles(host.Id());
    const Track video = Video("v"), english = Subtitles("sub-en");
    const Presentation presentation =
        OnePeriod({video, {english, R"(lang="en")"}, {Subtitles("sub-nl"), R"(lang="nl")"}});
    ASSERT_EQ(host.Open(Publish(origin, presentation), 0, {kSubtitle, 0}), DASH_OK);
    // No audio track is listed, so the audio stream must end regularly without giving a single
    // sample.
    EXPECT_TRUE(Delivers(host, {video, english}));
}

TEST_F(ManyTracks, AChoiceAtASeekOutlastsLaterSeeksAndPreferences)
{
    ASSERT_EQ(Open(presentation), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    // Until here "de" played by priority. Audio set 0 switches to "en", and position 2000 is the
    // start of segment 2, from which the samples are expected.
    ASSERT_EQ(host.Seek(2000, {kAudio, 0}), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, tracks.at("en"), tracks.at("sub-en")}, 2));

    PreferFrench(host.Id());
    // Names subtitles alone. Audio must stay "en" from the seek before, although French has been
    // preferred in the meantime.
    ASSERT_EQ(host.Seek(1000, {kSubtitle, 1}), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, tracks.at("en"), tracks.at("sub-nl")}, 1));
}

// The second Period lists its sets in another order, so that an index carried over from the first would find the
// wrong one.
class PeriodsOfManyTracks : public NamedTracks {
protected:
    const Track v1 = Video("v1"), v2 = Video("v2");
    // Audio index 1 is "fr" in the first Period but "ad2" in the second, and subtitle index 1 is
    // "sub-fr", then "sub-en2". Without a subtitle preference the first set of each Period plays:
    // "sub-en", then "sub-nl2".
    const Presentation presentation = {{
        Period{{
            v1,
            {Add(Audio("en")), R"(lang="en" selectionPriority="1")"},
            {Add(Audio("fr")), R"(lang="fr")"},
            {Add(Audio("ad")), R"(lang="en")", kDescribed},
            {Add(Subtitles("sub-en")), R"(lang="en")"},
            {Add(Subtitles("sub-fr")), R"(lang="fr")"},
        }},
        Period{{
            v2,
            {Add(Audio("fr2")), R"(lang="fr")"},
            {Add(Audio("ad2")), R"(lang="en")", kDescribed},
            {Add(Audio("en2")), R"(lang="en")", R"(<Role schemeIdUri="urn:mpeg:dash:role:2011" value="main"/>)"},
            {Add(Subtitles("sub-nl2")), R"(lang="nl")"},
            {Add(Subtitles("sub-en2")), R"(lang="en")"},
            {Add(Subtitles("sub-fr2")), R"(lang="fr")"},
        }},
    }};

    // The tracks of both Periods, named "audio 1, audio 2, subtitles 1, subtitles 2".
    std::vector<Track> Playing(const std::array<const char*, 4>& names) const
    {
        // Delivers sorts the tracks by type, so what counts is that within a type the first
        // Period's track comes before the second's.
        return {v1, v2, tracks.at(names[0]), tracks.at(names[1]), tracks.at(names[2]), tracks.at(names[3])};
    }
};

struct PeriodsRow {
    const char* name;
    std::function<void(int id)> prefer;
    // Applies to the Period where playback opens; the next one chooses afresh. Audio 1 gives "fr"
    // there, and then "en2" as the main set.
    TrackChoice choice;
    std::array<const char*, 4> playing;  // audio in each Period, then subtitles in each
};

void PreferFrenchSubtitlesInAnHbbTvApp(int id)
{
    DashSetAppId(id, kHbbTvApp);
    EXPECT_EQ(DashSetPreferredSubtitleMainLanguage(id, "fi"), DASH_DONE);
    // French is at subtitle index 1 in the first Period and 2 in the second, so the language has
    // to be looked up again in each.
    EXPECT_EQ(DashSetPreferredSubtitleSubLanguage(id, "fre"), DASH_DONE);
}

// Without a preference the first Period plays by selectionPriority, the second its main set.
const PeriodsRow kPeriodRows[] = {
    {"NoPreference", [](int) {}, {}, {"en", "en2", "sub-en", "sub-nl2"}},
    {"AudioLanguage", PreferFrench, {}, {"fr", "fr2", "sub-en", "sub-nl2"}},
    {"AudioDescription", PreferAudioDescription, {}, {"ad", "ad2", "sub-en", "sub-nl2"}},
    {"SubtitleLanguages", PreferFrenchSubtitlesInAnHbbTvApp, {}, {"en", "en2", "sub-fr", "sub-fr2"}},
    {"NamedTrackStaysInItsPeriod", [](int) {}, {kAudio, 1}, {"fr", "en2", "sub-en", "sub-nl2"}},
    {"NamedTrackThenThePreference", PreferFrench, {kAudio, 0}, {"en", "fr2", "sub-en", "sub-nl2"}},
};

class EachPeriod : public PeriodsOfManyTracks, public testing::WithParamInterface<PeriodsRow> {};
INSTANTIATE_TEST_SUITE_P(, EachPeriod, testing::ValuesIn(kPeriodRows), RowName());

TEST_P(EachPeriod, AppliesThePreferences)
{
    const PeriodsRow& row = GetParam();
    row.prefer(host.Id());
    ASSERT_EQ(host.Open(Publish(origin, presentation), 0, row.choice), DASH_OK);
    EXPECT_TRUE(Delivers(host, Playing(row.playing)));
}

TEST_F(PeriodsOfManyTracks, ASeekChoosesInThePeriodWhereItLands)
{
    PreferFrench(host.Id());
    ASSERT_EQ(Open(presentation), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);

    // Lands on the start of the second Period, so its tracks are expected from their first segment
    // and nothing of the first Period.
    ASSERT_EQ(host.Seek(kClipMs), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v2, tracks.at("fr2"), tracks.at("sub-nl2")}));

    // Audio set 0 of the Period at time 0 is "en", which overrides the French preference there,
    // while the second Period still gives "fr2".
    ASSERT_EQ(host.Seek(0, {kAudio, 0}), DASH_OK);
    EXPECT_TRUE(Delivers(host, Playing({"en", "fr2", "sub-en", "sub-nl2"})));
    ASSERT_EQ(host.Seek(kClipMs), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v2, tracks.at("fr2"), tracks.at("sub-nl2")}));
}

TEST_F(EndToEnd, ASeekIntoAPeriodWithFewerTracksStillGivesAudio)
{
    const Track v2 = Video("v2"), a2 = Audio("a2");
    // The second Period has a single audio set, so an index of 1 brought along from the first
    // would find nothing in it.
    ASSERT_EQ(Open({{Period{{Video("v1"), Audio("en"), Audio("de")}}, Period{{v2, a2}}}}), DASH_OK);
    ASSERT_EQ(host.Seek(kClipMs), DASH_OK);
    EXPECT_TRUE(Delivers(host, {v2, a2}));
}

TEST_F(EndToEnd, TheCodecFilterLeavesOutWhatTheDeviceCannotDecode)
{
    Track large = Video("large", 160'000);
    large.width = 1280;
    const Track small = Video("small"), audio = Audio("a");
    // The limits are given and the filter is enabled before the open. A width of 1280 exceeds 640,
    // so "large" has to go while "small" remains.
    EXPECT_EQ(DashSetVideoSupportedCodec(host.Id(), "video/x-h264", 640, 480), DASH_DONE);
    EXPECT_EQ(DashSetAudioSupportedCodec(host.Id(), "audio/mpeg"), DASH_DONE);
    EXPECT_EQ(DashEnableCodecFilter(host.Id()), DASH_OK);
    // Both sizes are representations of one set. Asking for the highest bitrate at the start makes
    // "large" the likely pick if the filter let it through.
    ASSERT_EQ(Open(OnePeriod({std::vector{small, large}, audio}), "|STARTBITRATE=HIGHEST"), DASH_OK);
    EXPECT_TRUE(Delivers(host, {small, audio}));
    // Dropping some representations is no error as long as one is left; the next test covers the
    // case where none is.
    EXPECT_THAT(host.Events(DASH_EVENT_ERROR), testing::IsEmpty());
}

TEST_F(EndToEnd, TheHostIsToldWhenTheCodecFilterLeavesNoVideo)
{
    const Track audio = Audio("a");
    DashSetVideoSupportedCodec(host.Id(), "video/x-h265", 3840, 2160);
    DashSetAudioSupportedCodec(host.Id(), "audio/mpeg");
    DashEnableCodecFilter(host.Id());
    // The open still succeeds, since audio remains playable; the loss of video is reported through
    // an event instead.
    ASSERT_EQ(Open(OnePeriod({Video("v"), audio})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {audio}));
    // Demands exactly one error event, with exactly this text.
    EXPECT_THAT(host.Events(DASH_EVENT_ERROR),
                testing::ElementsAre(testing::Field(&HostEvent::bytes,
                                                    "all video representation is filtered out by not support codec")));
}

}  // namespace
}  // namespace e2e
