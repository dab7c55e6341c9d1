// A live presentation that is not DVB-DASH fails: who is told what, and how playback goes on.
#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Loses a video segment for good.
class LostSegment : public Live {
protected:
    static constexpr int64_t kStartMs = kEdgeMs - 20'000;
    static constexpr int64_t kLostMs = kStartMs + 2000;

    int OpenWith(const std::string& suffix)
    {
        host->Set("MaxDownloadRetryCount", 2);
        OnRequest(lostPath, [](const Request&, Response& response) {
            response.status = 404;
            response.headers.emplace("set-cookie", "ticket=fromserver");
        });
        return host->Open(live.Publish(channel) + suffix, kStartMs);
    }

    // A timeline, because the few retries might also be spent on the number after the last.
    const LivePresentation channel = Channel(LiveAddressing::Timeline);
    const std::string lostPath = channel.SegmentPath(kLiveVideo, kLostMs);
};

TEST_F(LostSegment, IsAnErrorForAHostThatDoesNotRejoinByItself)
{
    ASSERT_EQ(OpenWith("|CLIENT_ID=3"), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_HTTP_404);
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), IsEmpty());
}

TEST_F(LostSegment, AsksClient1ToRejoinTheEdge)
{
    ASSERT_EQ(OpenWith("|CLIENT_ID=1"), DASH_OK);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_LIVE_TIME_UPDATE));
    ASSERT_TRUE(PlaysTo(kLostMs));
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), Each(IsBareEvent(1, -1)));

    ASSERT_EQ(host->Seek(-1), DASH_OK);
    EXPECT_GE(StartMs(), kEdgeMs - 3000);
    EXPECT_LE(StartMs(), live.NowMs() - 3000 + LiveOrigin::kToleranceMs);
    EXPECT_TRUE(PlaysOut());
}

TEST_F(LostSegment, TellsClient2WhereToRejoin)
{
    ASSERT_EQ(OpenWith("|CLIENT_ID=2"), DASH_OK);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_LIVE_TIME_UPDATE));
    const HostEvent event = host->Events(DASH_EVENT_LIVE_TIME_UPDATE)[0];
    EXPECT_EQ(event.param, 2);
    EXPECT_GE(event.value, kEdgeMs - 3000);
    EXPECT_LE(event.value, live.NowMs() - 3000 + LiveOrigin::kToleranceMs);

    ASSERT_EQ(host->Seek(event.value), DASH_OK);
    EXPECT_EQ(StartMs(), event.value);
    EXPECT_TRUE(PlaysOut());
}

TEST_F(LostSegment, IsDescribedToTheHostWithoutPasswordsAndToTheLogWithoutSecrets)
{
    const testsupport::LogCapture log;
    const std::string proxy = "127.0.0.1:" + std::to_string(live.Http().Port());
    ASSERT_EQ(OpenWith("|COOKIE={id=fromhost}|PROXY=http://me:hunter2@" + proxy), DASH_OK);
    ASSERT_TRUE(WaitUntil([&] { return !host->Events(DASH_EVENT_HTTP_DEBUG_INFO).empty(); }));
    host->Close();

    const HostEvent event = host->Events(DASH_EVENT_HTTP_DEBUG_INFO)[0];
    EXPECT_EQ(event.param, 0);
    EXPECT_THAT(
        event.bytes,
        AllOf(HasSubstr("bps`GET " + live.Http().Url(lostPath) + " HTTP/1.1\r\n"),
              HasSubstr("Cookie: id=fromhost\r\nProxy info http://me:***@" + proxy + "\r\n`HTTP/1.1 404"),
              HasSubstr("ticket=fromserver"), Not(HasSubstr("hunter2")), testing::EndsWith("`httpStatus error [404]")));
    EXPECT_TRUE(log.Contains("ready to send debug info"));
    for (const std::string& line : log.Lines())
        EXPECT_THAT(line, Not(AnyOf(HasSubstr("hunter2"), HasSubstr("fromhost"), HasSubstr("fromserver"))));
}

TEST_F(Live, PlaybackCarriesOnPastRefreshesThatFail)
{
    OnRequest(kManifestPath, [](const Request& request, Response& response) {
        if (request.attempt == 2) response.status = 503;
        if (request.attempt == 3) response.SetBody("<html>maintenance");
    });
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_MPD_RELOAD_FAILED));
    ASSERT_TRUE(PlaysTo(live.NowMs()));
    EXPECT_THAT(Played(kVideo), ElementsAre(testing::Field(&Stretch::startMs, StartMs())));
    EXPECT_THAT(host->Events(DASH_EVENT_MPD_RELOAD_FAILED), ElementsAre(IsBareEvent(0, -1)));

    // This host was not asked to rejoin, so its seek is not taken for that.
    ASSERT_EQ(host->Seek(kEdgeMs - 5000), DASH_OK);
    EXPECT_EQ(StartMs(), kEdgeMs - 5000);
    EXPECT_TRUE(PlaysOut());
}

// A manifest that stays broken is not taken for one that stays the same: each refresh of it fails anew.
TEST_F(Live, EachRefreshOfABrokenManifestFails)
{
    OnRequest(kManifestPath, [](const Request& request, Response& response) {
        if (request.attempt >= 2) response.SetBody("<html>maintenance");
    });
    ASSERT_EQ(Open(Channel(LiveAddressing::Timeline)), DASH_OK);
    EXPECT_TRUE(PlaysUntilEvent(DASH_EVENT_MPD_RELOAD_FAILED, 3));
}

TEST_F(Live, ARefreshThatCannotBeAppliedAsksClient1ToRejoin)
{
    ASSERT_EQ(Open(Channel(), "|CLIENT_ID=1"), DASH_OK);
    OnRequest(kManifestPath, [](const Request&, Response& response) { response.SetBody("<html>maintenance"); });
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_LIVE_TIME_UPDATE));
    EXPECT_THAT(host->Events(DASH_EVENT_MPD_RELOAD_FAILED), ElementsAre(IsBareEvent(0, -1)));
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), ElementsAre(IsBareEvent(1, -1)));
}

}  // namespace
}  // namespace e2e
