// What the host and the device's files configure: requests, trust, settings and dumps.
#include <filesystem>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testsupport::ReadFile;

TEST_F(EndToEnd, EveryRequestCarriesTheOpenTextsAgentAndCookie)
{
    const Track video = Video("v");
    const std::string url = Publish(origin, OnePeriod({video}));
    // Bars part the fields, but a bar inside braces belongs to the value: COOKIE={id=7|8} must
    // arrive as id=7|8, not as id=7. USER_AGENT has no braces and still keeps its space and
    // brackets.
    ASSERT_EQ(host.Open("ms3://" + url + "?token=1|CP_PARAM={a|b}|COOKIE={id=7|8}|DRM_INFO={c}|USER_AGENT=Telly/1 (x)"),
              DASH_OK);
    EXPECT_TRUE(Delivers(host, {video}));
    // What stands before the first bar is the address proper, so its query reaches the origin and
    // the fields behind it do not.
    EXPECT_EQ(origin.Requests(kManifestPath).at(0).query, "token=1");
    for (const Request& request : origin.Requests()) {
        EXPECT_EQ(request.Header("user-agent"), "Telly/1 (x)") << request.path;
        EXPECT_EQ(request.Header("cookie"), "id=7|8") << request.path;
    }
}

TEST_F(EndToEnd, ACookieSetWithTheManifestGoesWithTheSegmentsAndIntoTheApplicationsFile)
{
    const Track video = Video("v"), audio = Audio("a");
    // The cookie comes with the manifest's response, so the manifest request is the one that goes
    // without it.
    OnRequest(kManifestPath, [](Response& response) { response.headers.emplace("Set-Cookie", "ticket=42"); });
    EXPECT_EQ(DashSetAppId(host.Id(), "news.app"), DASH_DONE);
    ASSERT_EQ(Open(OnePeriod({video, audio}), "|CLIENT_ID=2"), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
    for (const Request& request : origin.Requests())
        EXPECT_EQ(request.Header("cookie"), request.path == kManifestPath ? "" : "ticket=42") << request.path;

    // The file is read after the close, so a cookie written as late as that is still found.
    host.Close();
    EXPECT_THAT(ReadFile(device.PathOf("/tmp/ZGFzaF9jb29raWVzCgnews.app")), HasSubstr("ticket\t42"));
}

TEST_F(EndToEnd, RequestsGoThroughTheProxy)
{
    // A proxy is asked for whole URLs, and this host name is never looked up.
    const std::string site = "http://media.invalid";
    const Track video = Video("v");
    Publish(origin, OnePeriod({video}), site);
    // The origin plays the proxy here. Names under .invalid never resolve, so a request that went
    // round the proxy could not be answered and the delivery below would fail.
    ASSERT_EQ(host.Open(site + kManifestPath + "|PROXY=" + origin.Url("")), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video}));
}

// The order of the members matters: url is published from secure and video, which must be built
// before it.
class Tls : public EndToEnd {
protected:
    Origin secure{Origin::Scheme::Https};
    const Track video = Video("v");
    const std::string url = Publish(secure, OnePeriod({video}));
};

TEST_F(Tls, PlaysFromAnOriginWhoseCertificateFileIsTrusted)
{
    device.Write("/ca.pem", secure.CertificatePem());
    EXPECT_EQ(DashSetCertificateInfo(host.Id(), device.PathOf("/ca.pem").c_str()), DASH_DONE);
    ASSERT_EQ(host.Open(url), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video}));
}

TEST_F(Tls, PlaysFromAnOriginWhoseCertificateIsInTheTrustedFolder)
{
    device.Write("/trusted/ca.pem", secure.CertificatePem());
    // OpenSSL looks up a folder's certificates by a hash of the subject's name. Without the links
    // that rehash makes, ca.pem would lie there unfound.
    testsupport::RunCommand("openssl rehash " + device.PathOf("/trusted"));
    EXPECT_EQ(DashSetCertificatePath(host.Id(), device.PathOf("/trusted").c_str()), DASH_DONE);
    ASSERT_EQ(host.Open(url), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video}));
}

TEST_F(Tls, AsksNothingOfAnOriginThatIsNotTrusted)
{
    host.Set("MaxDownloadRetryCount", 1);
    // The manifest comes from the plain origin, so the open succeeds. The BaseURL then sends the
    // segments to the untrusted one, and the failure shows up in the pull.
    ASSERT_EQ(Open({{Period{{video}}}, "", "<BaseURL>" + secure.Url("/") + "</BaseURL>"}), DASH_OK);
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_TRANSFER);
    // The handshake fails before any HTTP is spoken, so the origin has no request to record.
    EXPECT_THAT(secure.Requests(), testing::IsEmpty());
}

TEST_F(EndToEnd, SettingsComeFromTheDeviceThenTheApplicationThenTheHost)
{
    // The three sources give different values, 1, 2 and 5000000000, so the number read back tells
    // which of them won.
    device.Write("/etc/multimedia/dash_default_settings.json", R"({"streaming":{"L1ServerTimeUs":1}})");
    device.Write("/opt/usr/home/owner/apps_rw/news/dash_app_settings.json", R"({"streaming":{"L1ServerTimeUs":2}})");
    // The fixture's host is there before the files are written, so this test makes another one
    // after them.
    Host configured;
    ASSERT_EQ(configured.Open(Publish(origin, OnePeriod({Audio("a")}))), DASH_OK);
    const auto setting = [&] {
        int64_t us = 0;
        EXPECT_EQ(DashGetL1ServerTime(configured.Id(), &us), DASH_OK);
        return us;
    };
    EXPECT_EQ(setting(), 1);
    // Until the id is set there is no application to read for, and the device's 1 holds. The id
    // news.app leads to the folder news.
    DashSetAppId(configured.Id(), "news.app");
    EXPECT_EQ(setting(), 2);
    // This value is beyond 32 bits, whose largest is 4294967295, so it also shows that nothing on
    // the way cuts it short.
    configured.Set("L1ServerTimeUs", "5000000000");
    // Text that does not parse is still answered with DASH_OK, and the value set before it must
    // survive.
    EXPECT_EQ(DashUpdateSetting(configured.Id(), "{not JSON"), DASH_OK);
    EXPECT_EQ(setting(), 5'000'000'000);
}

TEST_F(EndToEnd, DumpFilesHoldWhatWasPulledWhileTheMarkerIsThere)
{
    const std::string marker = "/media/USBDriveA1/DASH_DUMP";
    device.Write(marker, "");
    ASSERT_EQ(Open(OnePeriod({Video("v"), Audio("a"), Subtitles("s")})), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    // Taken before the second pass, so it holds the first one alone. The keys are the three
    // letters that the loop below cuts from the file names.
    const std::map<std::string, std::string> pulled = {
        {"VID", host.Bytes(kVideo)}, {"AUD", host.Bytes(kAudio)}, {"SUB", host.Bytes(kSubtitle)}};

    // The second pass runs without the marker and must add nothing to the files. The marker also
    // has to be gone before the folder is listed, as its own name would fail the pattern.
    std::filesystem::remove(device.PathOf(marker));
    ASSERT_EQ(host.Seek(0), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);

    std::map<std::string, std::string> dumped;
    for (const auto& file : std::filesystem::directory_iterator(device.PathOf("/media/USBDriveA1"))) {
        const std::string name = file.path().filename();
        // A matching name is DASH_DUMP_AUDIO_10_05_59.dump, which is counted under AUD.
        ASSERT_THAT(name, testing::MatchesRegex("DASH_DUMP_(VIDEO|AUDIO|SUB)(_[0-9][0-9]){3}\\.dump"));
        dumped[name.substr(strlen("DASH_DUMP_"), 3)] += ReadFile(file.path());
    }
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole streams of bytes.
    EXPECT_TRUE(dumped == pulled);
}

}  // namespace
}  // namespace e2e
