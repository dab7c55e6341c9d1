/*
 * Checks the two steps that turn the host's open text into settings. PrepareOpenText first cuts
 * the braced groups out, refuses malformed ones and reads the anchor after the '#'.
 * ReadOpenOptions then splits such a text at the bars into the URL and its KEY=value options. Both
 * are plain functions from text to result, so each case stands by itself and the tables pair an
 * input with what must come out.
 */
#include "download/OpenText.h"

#include <gtest/gtest.h>

namespace dashengine {
namespace {

using std::nullopt;

TEST(OpenText, GroupsAreCutOutWhereverTheyStand)
{
    const PreparedOpenText prepared =
        PrepareOpenText("ms3://https://h/a.mpd|DRM_INFO={k|ey}|CP_PARAM={|x=1}|PROXY=p|COOKIE={a=1|b=2}");
    EXPECT_TRUE(prepared.accepted);
    EXPECT_EQ(prepared.text, "https://h/a.mpd|PROXY=p");
    EXPECT_EQ(prepared.cpText, "CP_PARAM=x=1");
    EXPECT_EQ(prepared.cookie, "a=1|b=2");
}

TEST(OpenText, MalformedGroupsRefuseTheText)
{
    // A CP_PARAM group needs a bar right after its brace, DRM_INFO a bar inside, and each group a
    // closing brace and some text before it.
    for (const char* text :
         {"u|CP_PARAM={x}", "u|DRM_INFO={x}", "u|COOKIE={x", "|COOKIE={x}u", "|DRM_INFO={x}u", "u|CP_PARAM={x|A=1"})
        EXPECT_FALSE(PrepareOpenText(text).accepted) << text;

    // These only resemble a group or a prefix, so they pass through unchanged.
    for (const char* text : {"u|COOKIE={", "http://h/ms3://a", "u|CP_PARAM=x"}) {
        EXPECT_TRUE(PrepareOpenText(text).accepted) << text;
        EXPECT_EQ(PrepareOpenText(text).text, text);
    }
}

TEST(OpenText, Anchors)
{
    // Fractions of a second are dropped, and a time that does not begin with a number counts as 0.
    // The anchor ends at the first bar, and the query before the '#' is not read.
    const struct {
        const char* text;
        std::optional<std::string> periodId;
        std::optional<int64_t> timeMs;
    } cases[] = {
        {"u#t=30.9", nullopt, 30000},
        {"u#t=npt:30", nullopt, 0},
        {"u#period=p2&t=12", "p2", 12000},
        {"u#t=12&period=p2", "p2", 12000},
        {"u#period=p2|USER_AGENT=a&b", "p2", nullopt},
        {"u?a=1&t=12&period=p", nullopt, nullopt},
        {"u?a=1&t=99#period=p", "p", nullopt},
    };
    for (const auto& c : cases) {
        const PreparedOpenText prepared = PrepareOpenText(c.text);
        EXPECT_EQ(prepared.anchorPeriodId, c.periodId) << c.text;
        EXPECT_EQ(prepared.anchorTimeMs, c.timeMs) << c.text;
        // The anchor is read but not removed.
        EXPECT_EQ(prepared.text, c.text);
    }
}

TEST(OpenText, OptionsFollowTheUrl)
{
    // The first field is the URL even if it looks like an option. A value begins after the first
    // '=', so "a=b" stays whole, and one that is no number reads as 0.
    const OpenOptions options = ReadOpenOptions(
        "PROXY=url|UPTIMER= 7|BW_MARGIN=x|USER_AGENT=a=b||PROXY=p|drm_type=no|CLIENT_ID=2|STARTTIME=-5|OTHER");
    EXPECT_EQ(options.mpdUrl, "PROXY=url");
    EXPECT_EQ(options.upTimerSec, 7);
    EXPECT_EQ(options.bandwidthMargin, 0);
    EXPECT_EQ(options.userAgent, "a=b");
    EXPECT_EQ(options.proxy, nullopt) << "a doubled bar hides the key";
    EXPECT_EQ(options.drmType, nullopt);
    EXPECT_EQ(options.clientId, 2);
    EXPECT_EQ(options.startTimeSec, -5);
}

TEST(OpenText, FastStartYieldsToAStartBitrate)
{
    // FASTSTART stands for a start bitrate of 1, whatever its value says. A STARTBITRATE above 0
    // wins over it in either order.
    EXPECT_EQ(ReadOpenOptions("u|FASTSTART=no").startBitrate, 1);
    EXPECT_EQ(ReadOpenOptions("u|STARTBITRATE=0|FASTSTART").startBitrate, 1);
    EXPECT_EQ(ReadOpenOptions("u|STARTBITRATE=500|FASTSTART").startBitrate, 500);
    EXPECT_EQ(ReadOpenOptions("u|FASTSTART|STARTBITRATE=500").startBitrate, 500);
    EXPECT_EQ(ReadOpenOptions("u|STARTBITRATE=HIGHEST,AVERAGE").startBitrateLevel, Dashcommon::START_BITRATE_AVERAGE);
}

TEST(OpenText, BitrateLists)
{
    // A limit reads bitrate/group/tier.
    const std::pair<const char*, const char*> cases[] = {
        {"500~900:1500", "1500/0/0 500-900 "},
        {"(300)(700)", "300/1/0 700/2/0 "},
        {"300>700", "300/0/2 700/0/2 "},
        {"-5:7", "7/0/0 "},
        {":7", "0/0/0 7/0/0 "},
        {"7:500~", "7/0/0 "},
    };
    for (const auto& [list, expected] : cases) {
        const OpenOptions options = ReadOpenOptions(std::string("u|BITRATES=") + list);
        std::ostringstream read;
        for (const auto& limit : options.bitrateLimits)
            read << limit.bitrate << '/' << limit.group << '/' << limit.tier << ' ';
        for (const auto& [low, high] : options.bitrateRanges) read << low << '-' << high << ' ';
        EXPECT_EQ(read.str(), expected) << list;
    }
}

}  // namespace
}  // namespace dashengine
