// The example player, as a user runs it.
#include <csignal>
#include <filesystem>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using namespace testsupport;

// All that the shell command printed, and its exit status. `$play` in it runs the player.
std::string Shell(const std::string& command)
{
    return RunCommand("play='" DASH_PLAY "'; { " + command + "; } 2>&1; echo \"exit $?\"");
}

TEST_F(EndToEnd, ThePlayerWritesEachStreamToItsFile)
{
    const Track video = VideoClip(), subtitles = Subtitles("s");
    const Period period{
        {video, subtitles}, R"(id="p")", R"(<EventStream schemeIdUri="urn:example"><Event>text</Event></EventStream>)"};
    const std::string folder = device.PathOf("/new/folder");
    EXPECT_THAT(Shell("$play " + Publish(origin, {{period}}) + " " + folder),
                AllOf(HasSubstr("160x96"), EndsWith("exit 0\n")));
    EXPECT_EQ(ExtractSamples(ReadFile(folder + "/video.mp4")), video.SamplesOf());
    EXPECT_EQ(ExtractSamples(ReadFile(folder + "/text.mp4")), subtitles.SamplesOf());
    EXPECT_FALSE(std::filesystem::exists(folder + "/audio.mp4"));
}

TEST_F(EndToEnd, ThePlayerSaysWhyItFailed)
{
    const std::string url = Publish(origin, OnePeriod({Video("v")}));
    EXPECT_EQ(Shell("$play " + origin.Url("/missing.mpd")), "The manifest could not be downloaded.\nexit 1\n");
    EXPECT_THAT(Shell("$play " + url + " /dev/null"), EndsWith("video.mp4 could not be written.\nexit 1\n"));
    EXPECT_THAT(Shell("$play"), AllOf(HasSubstr("usage"), EndsWith("exit 2\n")));
}

TEST_F(EndToEnd, ThePlayerStopsOnAnInterruptEvenWhileOpening)
{
    const std::string pidFile = device.PathOf("/pid");
    OnRequest(kManifestPath, [pidFile](Response& response) {
        response.stallAfter = 0;
        kill(std::stoi(ReadFile(pidFile)), SIGINT);
    });
    const std::string url = Publish(origin, OnePeriod({Video("v")}));
    EXPECT_EQ(Shell("sh -c \"echo \\$\\$ >" + pidFile + "; exec $play " + url + "\""), "Stopped.\nexit 130\n");
}

// Through the player, because the library reads DASH_LOG when it is loaded.
TEST_F(EndToEnd, TheLogShowsNoSecretOfTheOpenText)
{
    const std::string site = "http://media.invalid";
    Publish(origin, OnePeriod({Video("v")}), site);
    const std::string options =
        "|COOKIE={id=s3cret}|DRM_INFO={s3cret}|PROXY=http://user:s3cret@127.0.0.1:" + std::to_string(origin.Port());
    const std::string log = Shell("DASH_LOG=1 $play '" + site + kManifestPath + options + "'");
    EXPECT_THAT(log, AllOf(HasSubstr("BeginOpen START, " + site), Not(HasSubstr("s3cret")), EndsWith("exit 0\n")));
}

}  // namespace
}  // namespace e2e
