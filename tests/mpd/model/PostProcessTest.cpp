/*
 * Checks what post-processing makes of a parsed manifest: Period times, the kind of each set, role
 * and continuity flags, and maxima over the whole presentation. Load returns a container whose
 * times are already derived, while Parse leaves the postProcess call to the test, which is how
 * refusals are observed. Times are compared as text, one start+duration pair in milliseconds per
 * Period, with -1 for a duration that is still open.
 */
#include "Manifests.h"

namespace {

using namespace manifests;

const std::string kEmptyPeriod = "<Period actuate='onLoad'/>";

TEST(PostProcess, DerivesPeriodTimes)
{
    // In the gap case the first Period ends by its own duration at 10000, the second has none and
    // runs to the next start (30000 - 12000 = 18000), and the last runs to the presentation's end
    // at 60000. In the early access case the second Period has no start and follows one without a
    // duration, so it cannot be placed; it goes together with the Period after it, even though
    // that one has a start, and the first stays open.
    const struct {
        const char* name;
        std::string mpdAttributes;
        std::string periods;
        const char* times;
    } cases[] = {
        {"one Period takes the whole", "mediaPresentationDuration='PT30S'", PeriodXml(""), "0+30000"},
        {"a gap stays", "mediaPresentationDuration='PT60S'",
         PeriodXml("duration='PT10S'") + PeriodXml("start='PT12S'") + PeriodXml("start='PT30S'"),
         "0+10000 12000+18000 30000+30000"},
        {"an overlap is cut", "", PeriodXml("duration='PT10S'") + PeriodXml("start='PT8S' duration='PT5S'"),
         "0+8000 8000+5000"},
        {"a Period without sets goes", "", PeriodXml("duration='PT1S'") + kEmptyPeriod + PeriodXml("duration='PT2S'"),
         "0+1000 1000+2000"},
        {"a start past the end leaves no time", "mediaPresentationDuration='PT1S'", PeriodXml("start='PT5S'"),
         "5000+0"},
        {"live starts at 0 and stays open", kLive, PeriodXml(""), "0+-1"},
        {"early access is cut", kLive, PeriodXml("start='PT5S'") + PeriodXml("") + PeriodXml("start='PT9S'"),
         "5000+-1"},
        {"nothing but early access", kLive, kEmptyPeriod, ""},
    };
    for (const auto& c : cases) {
        MpdContainer mpd = Load(c.mpdAttributes, c.periods);
        EXPECT_EQ(PeriodTimes(mpd), c.times) << c.name;
        EXPECT_TRUE(mpd.postProcess());
        // Post-processing must be repeatable: values derived by the first run are input to the
        // second and may not shift, be cut again or drop another Period.
        EXPECT_EQ(PeriodTimes(mpd), c.times) << c.name << ", the second time";
    }
}

TEST(PostProcess, AStaticManifestMustGiveItsTiming)
{
    // Neither the Period nor the presentation has a duration, so the end cannot be known.
    EXPECT_FALSE(Parse("", PeriodXml("")).postProcess());
    // The total of 9 s does not help here, because nothing tells where the first Period ends and
    // the second starts.
    EXPECT_FALSE(Parse("mediaPresentationDuration='PT9S'", PeriodXml("") + PeriodXml("")).postProcess());
    // A missing presentation duration is filled in from the end of the last Period, 1000 + 2000.
    EXPECT_EQ(Load("", PeriodXml("duration='PT1S'") + PeriodXml("duration='PT2S'")).m_mediaPresentationDuration, 3000);
}

TEST(PostProcess, HugeTimesSaturate)
{
    // 9e15 seconds are 9e18 ms, which just fits in 64 bits, but adding two of them or turning one
    // into microseconds does not.
    const std::string huge = "'PT9000000000000000S'";
    const MpdContainer mpd = Load("", PeriodXml("start=" + huge + " duration=" + huge) + PeriodXml("duration=" + huge));
    EXPECT_GT(mpd.m_mediaPresentationDuration, 0);
    // Saturating each value alone is not enough, since callers add start and duration; the sum has
    // to stay positive too.
    EXPECT_GT(mpd.m_periods[1]->startUs() + mpd.m_periods[1]->durationUs(), 0);
}

TEST(PostProcess, ClassifiesMimeTypes)
{
    using Dashcommon::system_type_t;
    // The MIME type is matched without regard to case, and the codec outranks it: stpp makes even
    // a video/mp4 set Text. Subtitles outside MP4 are SubtitleFile with an Unknown system type.
    const std::tuple<const char*, const char*, StreamType, system_type_t> cases[] = {
        {"Video/MP4", "avc1", StreamType::Video, system_type_t::IsoBmff},
        {"audio/3gpp", "", StreamType::Audio, system_type_t::IsoBmff},
        {"application/mp4", "wvtt", StreamType::Text, system_type_t::IsoBmff},
        {"video/mp4", "stpp", StreamType::Text, system_type_t::IsoBmff},
        {"application/ttml+xml", "", StreamType::SubtitleFile, system_type_t::Unknown},
        {"text/vtt", "", StreamType::SubtitleFile, system_type_t::Unknown},
        {"video/webm", "", StreamType::Unsupported, system_type_t::Unknown},
        {"image/mp4", "", StreamType::Unsupported, system_type_t::Unknown},
    };
    for (const auto& [mimeType, codecs, streamType, systemType] : cases) {
        const auto set = SetOf(
            Load(kLive, PeriodXml("", SetXml(std::string("mimeType='") + mimeType + "' codecs='" + codecs + "'"))));
        EXPECT_EQ(set->m_streamType, streamType) << mimeType;
        EXPECT_EQ(set->m_systemType, systemType) << mimeType;
    }
}

TEST(PostProcess, ReadsRolesAndContinuity)
{
    const std::string marked =
        SetXml(kAudio,
               "<Role schemeIdUri='urn:mpeg:dash:role:2011' value='main'/>"
               "<Accessibility schemeIdUri='urn:tva:metadata:cs:AudioPurposeCS:2007' value='2'/>"
               "<SupplementalProperty schemeIdUri='urn:dvb:dash:period_continuity:2014' value='a'/>" +
                   RepXml("x"));
    const std::string unmarked =
        SetXml(kAudio, "<Role schemeIdUri='urn:mpeg:dash:role:2011' value='dub'/>" + RepXml("y"));
    // The continuity value names the Period that is continued. Period b directly follows a and so
    // continues it; c carries the same value 'a' but follows b, so its flag stays false.
    const MpdContainer mpd = Load(kLive, PeriodXml("id='a' duration='PT1S'", unmarked) +
                                             PeriodXml("id='b' duration='PT1S'", marked) + PeriodXml("id='c'", marked));
    const auto flagsIn = [&](size_t period) {
        const auto set = SetOf(mpd, 0, period);
        return std::tuple(set->m_isMainRole, set->m_hasAudioDescription, set->m_isPeriodContinue);
    };
    EXPECT_EQ(flagsIn(0), std::tuple(false, false, false));
    EXPECT_EQ(flagsIn(1), std::tuple(true, true, true));
    EXPECT_EQ(flagsIn(2), std::tuple(true, true, false));
}

TEST(PostProcess, SummarisesThePresentation)
{
    const std::string sets =
        SetXml(kVideo, RepXml("wide", kNumbered, "bandwidth='500' width='1920' height='800'") +
                           RepXml("tall", kNumbered, "bandwidth='400' width='1440' height='1080'")) +
        SetXml(kAudio, "<ContentProtection schemeIdUri='urn:first'/>" + RepXml("a", kNumbered, "bandwidth='96'")) +
        SetXml("mimeType='application/mp4'",
               "<ContentProtection schemeIdUri='urn:second'/>" + RepXml("t", "<SegmentBase/>", "bandwidth='7'")) +
        SetXml("mimeType='text/vtt'", RepXml("file", "", "bandwidth='9000'"));
    const MpdContainer mpd = Load(kLive, PeriodXml("", sets));
    // The largest single bandwidth counts, not the sum of 500 and 400.
    EXPECT_EQ(mpd.getMaxBandwidth(StreamType::Video), 500u);
    EXPECT_EQ(mpd.getMaxBandwidth(StreamType::Audio), 96u);
    // The text/vtt file's 9000 must not leak into the Text maximum.
    EXPECT_EQ(mpd.getMaxBandwidth(StreamType::Text), 7u);
    // Width and height are maximised separately: 1920 comes from one Representation and 1080 from
    // the other, so no Representation need have both.
    EXPECT_EQ(mpd.getMaxVideoWidth(), 1920u);
    EXPECT_EQ(mpd.getMaxVideoHeight(), 1080u);
    EXPECT_TRUE(mpd.contentEncryptOrNot());
    EXPECT_EQ(mpd.getContentProtections().at(0).m_schemeIdUri, "urn:first");

    EXPECT_FALSE(mpd.isSingleSegmentType()) << "subtitles do not count";
    EXPECT_TRUE(Load(kLive, PeriodXml("", SetXml(kAudio, RepXml("a", "<SegmentBase/>")))).isSingleSegmentType());
}

}  // namespace
