// A live presentation whose advertisement is a remote Period: fetched once, played in its place, and passed over when
// its link brings nothing.
#include <chrono>
#include <memory>
#include <mutex>

#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::AnyOf;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

// Play reaches the advertisement some seconds after its link is listed, and the Period after it is listed before then.
// The manifest gives no Period of its own a duration.
constexpr int64_t kAdMs = kEdgeMs + 3000, kBackMs = kAdMs + 4000;
const std::string kLinkPath = "/" + kXlinkFolder + "/ad";

struct LinkRow {
    const char* name;
    int64_t listedFromMs;
    std::function<void(Response&)> fault;  // none when the advertisement is played
    // Of the answer. Play may reach the advertisement first: it waits there, the Period before having played on.
    std::chrono::milliseconds late{0};
};

using RemotePeriod = LiveTable<LinkRow>;

TEST_P(RemotePeriod, IsFetchedOnceAndPlaysInItsPlace)
{
    const LinkRow& row = GetParam();
    LivePresentation channel = Channel(LiveAddressing::Timeline);
    channel.delayMs = 6000;
    channel.periods = {{SetsOf({kLiveVideo, kLiveAudio}), "before", 0, kAdMs, kAlways, kNever},
                       {SetsOf({{kVideo, "adv"}, {kAudio, "ada"}}), "ad", kAdMs, kBackMs, row.listedFromMs},
                       {SetsOf({kLiveVideo, kLiveAudio}), "after", kBackMs, kNever, kAdMs + 1500}};
    channel.periods[1].remote = true;
    if (row.fault || row.late.count() > 0) {
        OnRequest(kLinkPath, [&row](const Request&, Response& response) {
            if (row.fault) row.fault(response);
            if (row.late.count() > 0) response.delay = row.late;
        });
    }
    // A late answer must still come well within the transfer's time-out, however slow the build.
    if (row.late.count() > 0) host->Set("maxConnectionTimeout", 30);
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(PlaysTo(kBackMs + 1000));

    // Each Period as long as the manifest makes it, up to the next one; the last one stays open.
    const auto entry = [](const char* id, int64_t fromMs, int64_t toMs) {
        return R"({"end_ms":)" + std::to_string(toMs) + R"(,"period_name":")" + id + R"(","start_ms":)" +
               std::to_string(fromMs) + "}";
    };
    std::string list = entry("before", 0, kAdMs) + ",";
    if (!row.fault) list += entry("ad", kAdMs, kBackMs) + ",";
    list += entry("after", kBackMs, kBackMs - 1);
    const std::string cii = R"({"event":{"new_periods":[)" + list + R"(],"type":"urn:dvb:css:cii"}})" + "\n";
    ASSERT_THAT(host->Events(DASH_EVENT_CSS_CII), Not(IsEmpty()));
    EXPECT_EQ(host->Events(DASH_EVENT_CSS_CII).back().schemeValue, cii);
    for (const HostEvent& event : host->Events(DASH_EVENT_TEMI_PERIODS)) {
        if (event.periodId == "before") {
            EXPECT_THAT(event.durationMs, AnyOf(-1, kAdMs));
        } else if (event.periodId == "ad") {
            EXPECT_EQ(event.durationMs, kBackMs - kAdMs);
        }
    }

    const int64_t startMs = StartMs(), endMs = live.End();
    Stretches video{{"v", startMs, kAdMs}, {"v", kBackMs, endMs}}, audio{{"a", startMs, kAdMs}, {"a", kBackMs, endMs}};
    if (!row.fault) {
        video.insert(video.begin() + 1, {"adv", kAdMs, kBackMs});
        audio.insert(audio.begin() + 1, {"ada", kAdMs, kBackMs});
    }
    EXPECT_TRUE(Plays(kVideo, video));
    EXPECT_TRUE(Plays(kAudio, audio));
    EXPECT_THAT(live.Http().Requests(kLinkPath), SizeIs(1));
    EXPECT_THAT(host->Events(DASH_EVENT_ERROR), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Live, RemotePeriod,
    testing::Values(LinkRow{"ListedAtTheOpen", kAlways, {}}, LinkRow{"AddedByARefresh", kEdgeMs + 1500, {}},
                    LinkRow{"NotFound", kEdgeMs + 1500, [](Response& response) { response.status = 404; }},
                    LinkRow{"WithoutSets", kEdgeMs + 1500,
                            [](Response& response) { response.SetBody(R"(<Period id="ad" duration="PT4S"/>)"); }},
                    LinkRow{"Empty", kEdgeMs + 1500, [](Response& response) { response.SetBody({}); }},
                    LinkRow{"AnsweredLate", kEdgeMs + 1500, {}, std::chrono::milliseconds(9000)},
                    // No answer within the transfer's time-out, which gives the link up.
                    LinkRow{"NeverAnswered", kEdgeMs + 1500,
                            [](Response& response) { response.delay = std::chrono::seconds(60); }}),
    RowName());

// A seek cuts the fetch of the link, and the manifest comes back unchanged: the link is fetched again all the same.
TEST_F(Live, ALinkWhoseFetchASeekCutIsFetchedAgainByAnUnchangedRefresh)
{
    LivePresentation channel = Channel();
    channel.periods = {{SetsOf({kLiveVideo, kLiveAudio}), "before", 0, kAdMs, kAlways, kNever},
                       {SetsOf({{kVideo, "adv"}, {kAudio, "ada"}}), "ad", kAdMs, kBackMs, kEdgeMs + 1500},
                       {SetsOf({kLiveVideo, kLiveAudio}), "after", kBackMs}};
    channel.periods[1].remote = true;
    // Unchanged from the first that links to the advertisement on.
    auto frozen = std::make_shared<std::string>();
    auto lock = std::make_shared<std::mutex>();
    live.SetHook([frozen, lock](const Request& request, Response& response) {
        if (request.path == kLinkPath && request.attempt == 1) response.delay = std::chrono::seconds(5);
        if (request.path != kManifestPath) return;
        const std::lock_guard guard(*lock);
        if (frozen->empty() && response.body->find("xlink:href") != std::string::npos) *frozen = *response.body;
        if (!frozen->empty()) response.SetBody(*frozen);
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    ASSERT_TRUE(WaitUntil([&] { return !live.Http().Requests(kLinkPath).empty(); }));
    ASSERT_EQ(host->Seek(kEdgeMs - 2000), DASH_OK);
    EXPECT_TRUE(WaitUntil([&] { return live.Http().Requests(kLinkPath).size() >= 2; }));
}

}  // namespace
}  // namespace e2e
