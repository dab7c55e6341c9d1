// What is special to DVB-DASH: the reaction to a missing live segment, the error reports and the font check.
#include "e2e/live/Live.h"

namespace e2e {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::SizeIs;

const std::string kReportPath = "/report";
const std::string kFontPath = "/font.woff";

class Dvb : public Live {
protected:
    static constexpr int64_t kStartMs = kEdgeMs - 5000;

    Dvb()
    {
        live.Http().Serve(kReportPath, "thanks");
        channel.attributes = R"(profiles="urn:dvb:dash:profile:dvb-dash:2014")";
        // Any refresh is then one that a failure has caused.
        channel.updatePeriodMs = 3'600'000;
        channel.children = Element(
            "Metrics", R"(metrics="DVBErrors")",
            Element("Reporting", Scheme("urn:dvb:dash:reporting:2014", "1") + Attribute("dvb:probability", 1000) +
                                     Attribute("dvb:reportingUrl", live.Http().Url(kReportPath))));
    }

    int OpenChannel() { return host->Open(live.Publish(channel), kStartMs); }

    // An empty location leaves the attribute out.
    void AddBaseUrl(const std::string& folder, const std::string& location, int priority)
    {
        const std::string named = location.empty() ? "" : Attribute("serviceLocation", location);
        channel.children += Element("BaseURL", named + Attribute("dvb:priority", priority), live.Http().Url(folder));
    }

    // The error codes of the reports, once there are so many.
    std::vector<std::string> AwaitReports(size_t count)
    {
        EXPECT_TRUE(WaitUntil([&] { return live.Http().Requests(kReportPath).size() >= count; }));
        std::vector<std::string> codes;
        for (const Request& report : live.Http().Requests(kReportPath)) codes.push_back(Field(report, "errorcode"));
        return codes;
    }

    static std::string Field(const Request& report, const std::string& name)
    {
        const size_t start = report.query.find("&" + name + "=") + name.size() + 2;
        return report.query.substr(start, report.query.find('&', start) - start);
    }

    testing::AssertionResult PlaysOnFromTheStart()
    {
        if (testing::AssertionResult played = PlaysTo(kEdgeMs); !played) return played;
        for (DashStreamType type : {kVideo, kAudio})
            if (const Stretches played = Played(type); played.size() != 1 || played[0].startMs != kStartMs)
                return testing::AssertionFailure() << testing::PrintToString(played);
        return testing::AssertionSuccess();
    }

    LivePresentation channel = Channel();
    const std::string failingPath = channel.SegmentPath(kLiveVideo, kStartMs + 2000);
};

struct TimingRow {
    const char* name;
    Timing timing;
};

class DvbClockCheck : public Dvb, public testing::WithParamInterface<TimingRow> {};

TEST_P(DvbClockCheck, AMissingSegmentIsAskedForAgainAfterTheManifestAndTheClock)
{
    channel.timing = GetParam().timing;
    OnRequest(failingPath, [](const Request& request, Response& response) {
        if (request.attempt == 1) response.status = 404;
    });
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOnFromTheStart());

    std::vector<std::string> paths;
    for (const Request& request : live.Http().Requests())
        if (request.path == kManifestPath || request.path == kTimePath || request.path == failingPath)
            paths.push_back(request.path);
    EXPECT_THAT(paths, ElementsAre(kManifestPath, kTimePath, failingPath, kManifestPath, kTimePath, failingPath));
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), IsEmpty());
}

TEST_P(DvbClockCheck, AClockThatHasJumpedIsReportedForTheHostToSeek)
{
    channel.timing = GetParam().timing;
    ASSERT_EQ(OpenChannel(), DASH_OK);
    ASSERT_TRUE(PlaysTo(kEdgeMs));
    live.ShiftClock(3600);
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_LIVE_TIME_UPDATE));
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), ElementsAre(IsBareEvent(0, -1)));

    ASSERT_EQ(host->Seek(-1), DASH_OK);
    EXPECT_GE(StartMs() + *channel.delayMs, kEdgeMs + 3'600'000 - LiveOrigin::kToleranceMs);
    ASSERT_TRUE(PlaysTo(StartMs() + 1000));
    EXPECT_THAT(Played(kVideo), ElementsAre(testing::Field(&Stretch::startMs, StartMs())));
}

// The refreshed manifest names a time of its own, which cannot tell whether the clock has jumped.
TEST_F(Dvb, AMissingSegmentIsAskedForAgainAfterTheManifestWhenItNamesTheTimeItself)
{
    channel.timing = Timing::Direct;
    OnRequest(failingPath, [](const Request& request, Response& response) {
        if (request.attempt == 1) response.status = 404;
    });
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOnFromTheStart());
    EXPECT_THAT(live.Http().Requests(kManifestPath), SizeIs(2));
}

INSTANTIATE_TEST_SUITE_P(Live, DvbClockCheck,
                         testing::Values(TimingRow{"HttpHead", Timing::HttpHead},
                                         TimingRow{"HttpXsDate", Timing::HttpXsDate}),
                         RowName());

struct FailureRow {
    const char* name;
    std::function<void(Response&)> fault;
    int result;
    std::vector<std::string> reports;
};

class DvbFailure : public Dvb, public testing::WithParamInterface<FailureRow> {};

TEST_P(DvbFailure, IsAnErrorAlsoForAHostThatRejoinsOtherStreams)
{
    const FailureRow& row = GetParam();
    OnRequest(failingPath, [row](const Request&, Response& response) { row.fault(response); });
    ASSERT_EQ(host->Open(live.Publish(channel) + "|CLIENT_ID=1", kStartMs), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), row.result);
    EXPECT_THAT(AwaitReports(row.reports.size()), testing::UnorderedElementsAreArray(row.reports));
    EXPECT_THAT(host->Events(DASH_EVENT_LIVE_TIME_UPDATE), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Live, DvbFailure,
    testing::Values(FailureRow{"NotFound", [](Response& r) { r.status = 404; }, DASH_ERROR_HTTP_404, {"S00", "404"}},
                    FailureRow{"ServerError", [](Response& r) { r.status = 500; }, DASH_ERROR_HTTP_500, {"S00"}},
                    FailureRow{"NotMp4",
                               [](Response& r) { r.SetBody("<html>sorry</html>"); },
                               DASH_ERROR_TRANSPORT,
                               {"S00", "M00"}}),
    RowName());

TEST_F(Dvb, TheSegmentAfterTheLastBringsTheManifestThatTellsOfTheEnd)
{
    channel.timing = Timing::HttpIso;
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOut());
    EXPECT_THAT(AwaitReports(1), ElementsAre("S00"));
}

// Also with the hour's update period, which no wait for refreshes may count on.
class DvbClockAhead : public Dvb, public testing::WithParamInterface<int64_t> {};

INSTANTIATE_TEST_SUITE_P(UpdatePeriod, DvbClockAhead, testing::Values(1000, 3'600'000));

TEST_P(DvbClockAhead, AClockThatRunsAheadOfTheManifestFailsEachPlayback)
{
    channel.addressing = LiveAddressing::Timeline;
    channel.updatePeriodMs = GetParam();
    channel.timing = Timing::HttpIso;
    OnRequest(kTimePath, [](const Request&, Response& response) {
        *response.date += 3600;
        response.SetBody(DateTime(*response.date));
    });
    ASSERT_EQ(host->Open(live.Publish(channel)), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    // A seek to rejoin finds the same.
    ASSERT_EQ(host->Seek(-1), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
}

TEST_F(Dvb, ARefreshThatCannotBeAppliedIsAnError)
{
    channel.updatePeriodMs = 1000;
    ASSERT_EQ(OpenChannel(), DASH_OK);
    OnRequest(kManifestPath, [](const Request&, Response& response) { response.SetBody("<html>maintenance"); });
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_THAT(host->Events(DASH_EVENT_MPD_RELOAD_FAILED), SizeIs(1));
}

TEST_F(Dvb, ARefreshBeyondTheLimitIsATransferError)
{
    channel.updatePeriodMs = 1000;
    ASSERT_EQ(OpenChannel(), DASH_OK);
    OnRequest(kManifestPath, [](const Request&, Response& response) {
        response.produce = [](testsupport::BodyWriter& writer) {
            const std::string comment = "<!--" + std::string(1 << 20, ' ') + "-->";
            for (int i = 0; i < 40 && writer.Write(comment); ++i) continue;
        };
    });
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_TRANSFER);
}

TEST_F(Dvb, AChangeOfBaseUrlIsReportedWithTheLocationThatFailed)
{
    AddBaseUrl("/one/", "first cdn", 1);
    AddBaseUrl("/two/", "second cdn", 2);
    OnRequest("/one" + failingPath, [](const Request&, Response& response) { response.hangUp = true; });
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOnFromTheStart());
    ASSERT_THAT(AwaitReports(3), testing::UnorderedElementsAre("S00", "C02", "F00"));

    const std::string site = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(live.Http().Port());
    for (const Request& report : live.Http().Requests(kReportPath)) {
        const std::string code = Field(report, "errorcode");
        const std::string failed = code == "S00" ? "&ipaddress=" : site + "%2Fone%2Fv%2F98.m4s&ipaddress=127.0.0.1";
        EXPECT_THAT(report.query,
                    MatchesRegex("mpdurl=" + site + "%2Fmanifest.mpd&errorcode=" + code +
                                 "&terror=[-0-9]{10}T[:0-9]{8}Z&url=" + failed + "&servicelocation=first%20cdn"));
    }
}

TEST_F(Dvb, ABackupThatNamesNoLocationTakesOverFromAPrimaryThatNamesNone)
{
    AddBaseUrl("/one/", "", 1);
    AddBaseUrl("/two/", "", 2);
    OnRequest("/one" + failingPath, [](const Request&, Response& response) { response.status = 404; });
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOnFromTheStart());
    EXPECT_THAT(live.Http().Requests("/two" + failingPath), SizeIs(1));
    EXPECT_THAT(AwaitReports(2), testing::Contains("F00"));
}

TEST_F(Dvb, AReportThatIsRefusedEndsTheReportsButNotPlayback)
{
    std::optional<testsupport::LogCapture> log(std::in_place);
    OnRequest(kReportPath, [](const Request&, Response& response) { response.status = 404; });
    ASSERT_EQ(OpenChannel(), DASH_OK);
    ASSERT_TRUE(WaitUntil([&] { return log->Contains("DVB reporting is closed"); }));
    log.reset();

    // Twice, because libcurl repeats a request whose reused connection breaks.
    OnRequest("/v/", [broken = std::make_shared<std::atomic<int>>()](const Request&, Response& response) {
        response.hangUp = ++*broken <= 2;
    });
    ASSERT_TRUE(PlaysTo(live.NowMs() + 1000));
    EXPECT_TRUE(PlaysOnFromTheStart());
    EXPECT_THAT(AwaitReports(1), ElementsAre("S00"));
}

struct FontRow {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> reports;
    std::string detail;
};

class DvbFont : public Dvb, public testing::WithParamInterface<FontRow> {};

TEST_P(DvbFont, IsCheckedWhilePlaybackGoesOn)
{
    const FontRow& row = GetParam();
    if (row.file) live.Http().Serve(kFontPath, *row.file);
    const std::string url = live.Http().Url(kFontPath);
    LiveSet text = SetsOf({{kSubtitle, "s", 8000}})[0];
    text.children = Element("EssentialProperty", Scheme("urn:dvb:dash:fontdownload:2014", "1") +
                                                     Attribute("dvb:url", url) + Attribute("dvb:fontFamily", "Plain") +
                                                     Attribute("dvb:mimeType", "application/font-woff"));
    channel.periods[0].sets.push_back(text);
    ASSERT_EQ(OpenChannel(), DASH_OK);
    EXPECT_TRUE(PlaysOnFromTheStart());

    const std::vector<HostEvent> properties = host->Events(DASH_EVENT_EVENT_INFO);
    ASSERT_THAT(properties, SizeIs(1));
    EXPECT_EQ(properties[0].source, DASH_SOURCE_ESSENTIAL_PROPERTY);
    EXPECT_EQ(properties[0].bytes, "dvb:url=" + url + "\ndvb:fontFamily=Plain\ndvb:mimeType=application/font-woff");

    EXPECT_THAT(AwaitReports(row.reports.size()), testing::UnorderedElementsAreArray(row.reports));
    if (row.detail.empty()) {
        EXPECT_THAT(live.Http().Requests(kFontPath), SizeIs(1));
        return;
    }
    ASSERT_TRUE(PlaysUntilEvent(DASH_EVENT_HTTP_DEBUG_INFO));
    const HostEvent debug = host->Events(DASH_EVENT_HTTP_DEBUG_INFO)[0];
    EXPECT_EQ(debug.param, 1);
    EXPECT_THAT(debug.bytes, EndsWith("`" + row.detail));
}

INSTANTIATE_TEST_SUITE_P(Live, DvbFont,
                         testing::Values(FontRow{"Sound", "wOFF and glyphs", {"S00"}, ""},
                                         FontRow{"NotWoff", "<html>", {"S00", "M01"}, "invalid woff format font"},
                                         FontRow{"Missing", {}, {"S00", "404"}, "format font download error [404]"}),
                         RowName());

}  // namespace
}  // namespace e2e
