// Which sets and Representations the parser leaves out: for their profile, an essential property or the device.
#include "Manifests.h"
#include "support/Platform.h"
#include "util/CDashCodecInfo.h"

using testing::ElementsAre;
using testsupport::FakeDeviceServices;

namespace {

// Parses short manifests and looks at which sets and Representations are left. The first test
// gives Parsed no codec lists, while the MpdCapability tests hand it those of their fixture. Keeps
// turns the attributes of one set into a yes or no. Where the device has a say, a
// FakeDeviceServices stands in scope while Keeps runs, and its answers count beside the lists.
TEST(MpdFilter, DropsSetsForTheirProfileOrAnUndefinedEssentialProperty)
{
    const Parsed mpd(InPeriod(R"(
        <AdaptationSet id="1"><EssentialProperty schemeIdUri="urn:hbbtv:undefined"/><Representation bandwidth="1"/></AdaptationSet>
        <AdaptationSet id="2"><SupplementalProperty schemeIdUri="urn:hbbtv:undefined"/><EssentialProperty schemeIdUri="x"/>
          <Representation bandwidth="1"/>
          <Representation profiles="urn:dvb:dash:profile:dvb-dash:isoff-ext-live:2015"/>
        </AdaptationSet>
        <AdaptationSet id="3" href="set.xml" profiles="urn:example:future-dash-profile"><Representation bandwidth="1"/></AdaptationSet>)"));
    // Set 1 goes for its essential property and set 3 for its profile. Set 2 stays, because the
    // undefined scheme does no harm on a supplemental property and the essential scheme x is let
    // through.
    ASSERT_EQ(mpd.FirstPeriod().m_adaptationSets.size(), 1u);
    EXPECT_EQ(mpd.Set().m_id, 2u);
    EXPECT_EQ(mpd.Set().m_representations.size(), 1u);
    EXPECT_EQ(mpd.Set().m_candidateRepresentationCount, 1u);
    EXPECT_TRUE(mpd.m_externalXlinks.empty());
}

class MpdCapability : public testing::Test {
protected:
    MpdCapability()
    {
        m_codecs.SetVideoSupportedCodec("video/x-h264", 1920, 1080);
        m_codecs.SetAudioSupportedcodec("audio/mpeg");
        m_codecs.SetAudioSupportedcodec("audio/x-gst-fourcc-mhm1");
        m_codecs.SetFilterEnabled(true);
    }

    bool Keeps(const std::string& attributes)
    {
        // The attributes stand on the set, whose one Representation has just a bandwidth. A
        // filtered set leaves its period in place, so FirstPeriod still works when the answer is
        // false.
        const Parsed mpd(InPeriod("<AdaptationSet " + attributes + ">" + kRepresentation + "</AdaptationSet>"),
                         &m_codecs);
        return !mpd.FirstPeriod().m_adaptationSets.empty();
    }

    dashengine::CDashCodecInfo m_codecs;
};

TEST_F(MpdCapability, FollowsTheHostsListsWhileTheFilterIsOn)
{
    // A size beyond 1920 by 1080 or an unlisted codec costs the set its place, but a set without
    // codecs stays. Written as Video/mp4, the type escapes the check, although hvc1 is not listed.
    const std::pair<const char*, bool> cases[] = {
        {"mimeType='video/mp4' codecs='avc1.640028' width='1920' height='1080'", true},
        {"mimeType='video/mp4' codecs='avc1.640033' width='3840' height='2160'", false},
        {"mimeType='video/mp4' codecs='vp09'", false},
        {"mimeType='video/mp4'", true},
        {"mimeType='Video/mp4' codecs='hvc1'", true},
        {"mimeType='audio/mp4' codecs='mp4a.40.2'", true},
        {"mimeType='audio/mp4' codecs='ec-3'", false},
        {"mimeType='application/mp4' codecs='stpp'", true},
    };
    for (const auto& [attributes, kept] : cases) EXPECT_EQ(Keeps(attributes), kept) << attributes;
    m_codecs.SetFilterEnabled(false);
    for (const auto& [attributes, kept] : cases) EXPECT_TRUE(Keeps(attributes)) << attributes;
}

TEST_F(MpdCapability, MpegHNeedsItsRegionUnlessTheDeviceCannotTell)
{
    // The audio list contains mhm1, so the region decides: 2 keeps the set, 1 drops it, and an
    // unknown region keeps it.
    const std::pair<std::optional<int>, bool> cases[] = {{2, true}, {1, false}, {std::nullopt, true}};
    for (const auto& [region, kept] : cases) {
        const FakeDeviceServices device(region);
        EXPECT_EQ(Keeps("mimeType='audio/mp4' codecs='mhm1.0x0D'"), kept);
        EXPECT_TRUE(Keeps("mimeType='audio/mp4' codecs='mp4a'"));
    }
}

TEST_F(MpdCapability, AsksTheDecoderOnlyWithAHeightAndAWholeFrameRate)
{
    std::vector<std::string> asked;
    const FakeDeviceServices device(std::nullopt, [&](const std::string& category, int height, int frameRate) {
        asked.push_back(category + " " + std::to_string(height) + " " + std::to_string(frameRate));
        return frameRate > 60 ? -1 : 0;
    });
    EXPECT_TRUE(Keeps("mimeType='video/mp4' codecs='avc3' height='720' frameRate='50'"));
    EXPECT_FALSE(Keeps("mimeType='video/mp4' codecs='avc1' height='720' frameRate='120'"));
    // The decoder accepts 25 frames, yet the set goes, because the codec list has no HEVC.
    EXPECT_FALSE(Keeps("mimeType='video/mp4' codecs='hev1' height='720' frameRate='25'"));
    EXPECT_TRUE(Keeps("mimeType='video/mp4' codecs='avc1' height='720' frameRate='120000/1001'"));
    EXPECT_TRUE(Keeps("mimeType='video/mp4' codecs='avc1' frameRate='120'"));
    // Five sets lead to three questions. The rate 120000/1001 is not whole and the last set has no
    // height, so both pass unasked, although the fake refuses rates above 60.
    EXPECT_THAT(asked, ElementsAre("H264 720 50", "H264 720 120", "HEVC 720 25"));
}

TEST_F(MpdCapability, MarksThePeriodWhenAVideoSetLosesEveryRepresentation)
{
    const auto set = [](const std::string& mimeType, const std::string& second) {
        return "<AdaptationSet mimeType='" + mimeType + "'><Representation bandwidth='1' codecs='none'/>" +
               "<Representation bandwidth='1' codecs='" + second + "'/></AdaptationSet>";
    };
    const auto marked = [&](const std::string& sets) {
        return Parsed(InPeriod(sets), &m_codecs).FirstPeriod().m_allVideoFiltered;
    };
    // The first set loses both Representations, and the avc1 that survives in the second does not
    // take the mark back. Below, one surviving video Representation prevents the mark, and an
    // emptied audio set does not set it.
    EXPECT_TRUE(marked(set("video/mp4", "hvc1") + set("video/mp4", "avc1")));
    EXPECT_FALSE(marked(set("video/mp4", "avc1") + set("audio/mp4", "ec-3")));
}

}  // namespace
