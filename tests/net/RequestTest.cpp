// What goes out with a request, where it may go, and the cookies that it carries.
#include <unistd.h>

#include <filesystem>

#include "TransportFixture.h"

namespace nettest {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr char kCookiePath[] = "/tmp/ZGFzaF9jb29raWVzCg";

class Requests : public TransportFixture {
protected:
    Requests()
    {
        origin.SetHook([](const Request& request, Response& response) {
            response.SetBody("body");
            response.headers.emplace("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT");
            if (request.path == "/set") response.headers.emplace("Set-Cookie", request.query + "; HttpOnly");
        });
    }

    Request Sent(const Ask& ask)
    {
        EXPECT_EQ(Fetch(ask).code, kErrNone);
        return origin.Requests().back();
    }

    std::string SentCookies() { return Sent(url).Header("cookie"); }

    const std::string url = origin.Url("/a");
    const std::string cookieFile = device.PathOf(kCookiePath);
};

TEST_F(Requests, CarryTheConfiguredTexts)
{
    EXPECT_EQ(Sent(url).Header("user-agent"), "VelmoraDASH/2.0 (;;;;;)");
    EXPECT_EQ(curl->get_dest_ip() + " " + curl->get_host_ip(), "127.0.0.1 127.0.0.1");

    curl->SetUserAgent("tv/1");
    curl->SetCookie("given=1");
    curl->SetProxy(origin.Url(""));
    const Request request = Sent({"http://behind.invalid/a"});
    EXPECT_EQ(request.Header("user-agent"), "tv/1");
    EXPECT_EQ(request.Header("cookie"), "given=1");
    EXPECT_EQ(request.Header("host"), "behind.invalid");
}

TEST_F(Requests, AProxyThatLibcurlRefusesKeepsItsPasswordOutOfTheLog)
{
    const LogCapture log;
    curl->SetProxy("htp://user:secret@127.0.0.1:1");
    EXPECT_EQ(Fetch(url).code, kErrRecv);
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(Requests, AConditionalOneSendsTheTimeThatItsUrlLastHad)
{
    Ask ask(url);
    ask.conditional = true;
    EXPECT_EQ(Sent(ask).Header("if-modified-since"), "");
    EXPECT_EQ(Sent(ask).Header("if-modified-since"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(Sent(url).Header("if-modified-since"), "");
    ask.url = origin.Url("/b");
    EXPECT_EQ(Sent(ask).Header("if-modified-since"), "");
}

TEST_F(Requests, OnlyTheOpenedUrlMayNameALocalFile)
{
    device.Write("/manifest.mpd", "<MPD/>");
    device.Write("/secret", "secret");
    const std::string manifest = "file://" + device.PathOf("/manifest.mpd");
    const std::string secret = "file://" + device.PathOf("/secret");
    EXPECT_EQ(StartText(manifest), nullptr);

    curl->SetOpenedUrl(manifest);
    ASSERT_NE(StartText(manifest), nullptr);
    const Fetched local = Finish();
    EXPECT_EQ(std::tie(local.code, local.status, local.body), std::tuple(kErrNone, 200, "<MPD/>"));
    EXPECT_EQ(StartText(secret), nullptr);

    for (const std::string& target : {secret, manifest, std::string("ftp://127.0.0.1:1/")}) {
        Answer([target](Response& response) { response.Redirect(target); });
        const Fetched redirected = Fetch(url);
        EXPECT_EQ(std::tie(redirected.code, redirected.body), std::tuple(kErrRecv, "")) << target;
    }
}

TEST_F(Requests, ACertificateMustBeTrustedAndNameTheHost)
{
    Origin secure(Origin::Scheme::Https);
    secure.Serve("/a", "body");
    const Fetched untrusted = Fetch(secure.Url("/a"));
    EXPECT_EQ(std::tie(untrusted.code, untrusted.rawCode), std::tuple(kErrRecv, kErrTls));

    device.Write("/ca.pem", secure.CertificatePem());
    curl->SetCertificateInfo(device.PathOf("/ca.pem"));
    EXPECT_EQ(Fetch(secure.Url("/a")).body, "body");
    EXPECT_EQ(Fetch("https://localhost:" + std::to_string(secure.Port()) + "/a").rawCode, kErrTls);
    EXPECT_EQ(secure.Requests().size(), 1u);
}

TEST_F(Requests, TheAcceleratorPrefixIsStrippedOnlyFromTheStart)
{
    const std::string prefix = "http://127.0.0.1:54321/proxy?url=";
    std::string text = prefix + "http://a/" + prefix;
    for (int i = 0; i < 2; ++i) curl->StripAcceleratorPattern(text);
    EXPECT_EQ(text, "http://a/" + prefix);
}

using Cookies = Requests;

TEST_F(Cookies, ReachLaterRequestsAndLaterTransportsThroughAPrivateFile)
{
    Sent(url);
    EXPECT_FALSE(fs::exists(cookieFile));
    Sent(origin.Url("/set?k=old"));
    Sent(origin.Url("/set?k=new"));
    EXPECT_EQ(SentCookies(), "k=new");
    EXPECT_EQ(fs::status(cookieFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The same cookie again is no reason to write.
    const auto longAgo = fs::last_write_time(cookieFile) - 1h;
    fs::last_write_time(cookieFile, longAgo);
    Sent(origin.Url("/set?k=new"));
    fs::permissions(cookieFile, fs::perms::others_read, fs::perm_options::add);
    Restart();
    EXPECT_EQ(SentCookies(), "k=new");
    EXPECT_EQ(fs::last_write_time(cookieFile), longAgo);
    EXPECT_EQ(fs::status(cookieFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    WriteFile(cookieFile, ReadFile(cookieFile) + "127.0.0.1\tFALSE\t/\tFALSE\t0\tother\tengine\n");
    EXPECT_THAT(SentCookies(), HasSubstr("other=engine"));
}

TEST_F(Cookies, AnApplicationHasItsOwnFileUnlessItsIdHoldsASlash)
{
    Sent(origin.Url("/set?k=shared"));
    curl->SetCookiePath("app");
    EXPECT_EQ(Sent(origin.Url("/set?k=own")).Header("cookie"), "");
    EXPECT_THAT(ReadFile(cookieFile + "app"), HasSubstr("own"));

    curl->SetCookiePath("/../../etc/passwd");
    EXPECT_EQ(curl->get_cookie_path(), kCookiePath);
}

TEST_F(Cookies, AFileThatSomeoneElsePlantedIsNeitherReadNorWritten)
{
    const std::string planted = "127.0.0.1\tFALSE\t/\tFALSE\t0\tplanted\t1\n";
    const auto expectUnused = [&] {
        const fs::perms mode = fs::status(cookieFile).permissions();
        Restart();
        Sent(origin.Url("/set?k=v"));
        EXPECT_EQ(SentCookies(), "k=v");
        curl->Quit();
        EXPECT_EQ(ReadFile(cookieFile), planted);
        EXPECT_EQ(fs::status(cookieFile).permissions(), mode);
        fs::remove(cookieFile);
    };

    device.Write("/victim", planted);
    fs::permissions(device.PathOf("/victim"), fs::perms::others_read, fs::perm_options::add);
    fs::create_symlink(device.PathOf("/victim"), cookieFile);
    expectUnused();
    // Through a second name, the file is another's as much as ours.
    fs::create_hard_link(device.PathOf("/victim"), cookieFile);
    expectUnused();

    WriteFile(cookieFile, planted);
    const bool mayGiveFilesAway = chown(cookieFile.c_str(), geteuid() + 1, getegid()) == 0;
    if (mayGiveFilesAway) expectUnused();
}

}  // namespace
}  // namespace nettest
