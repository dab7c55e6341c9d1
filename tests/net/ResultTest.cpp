// The code with which a transfer completes, and what else the client and the predictor learn from it.
#include "TransportFixture.h"
#include "abr/BandwidthPredictorBase.h"
#include "net/TransferResult.h"

namespace nettest {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Result : public TransportFixture {
protected:
    Result() { origin.Serve("/a", "0123456789"); }

    const std::string url = origin.Url("/a");
};

TEST(ResultRules, FailuresThatLoopbackCannotStage)
{
    const struct {
        CURLcode result;
        int status;
        bool complete;
        int rawCode, code;
    } cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 200, true, kErrTimeout, kErrNone},
        {CURLE_OPERATION_TIMEDOUT, 503, false, kErrTimeout, kErrTimeout},
        {CURLE_PARTIAL_FILE, 200, true, kErrPartialTransfer, kErrNone},
        {CURLE_COULDNT_RESOLVE_HOST, 302, false, kErrHostNotResolved, kErrHostNotResolved},
        {CURLE_COULDNT_RESOLVE_PROXY, 302, false, kErrProxyNotResolved, kErrRecv},
        {CURLE_SSL_CIPHER, 302, false, kErrCertificate, kErrCertificate},
        {CURLE_SEND_ERROR, 200, false, kErrSend, kErrRecv},
        {CURLE_WRITE_ERROR, 200, false, -200123, kErrRecv},
    };
    for (const auto& [result, status, complete, rawCode, code] : cases) {
        EXPECT_EQ(MapCurlResult(result, status), rawCode) << result;
        EXPECT_EQ(JudgeFailure(rawCode, status, complete), code) << result;
    }
}

TEST_F(Result, AnErrorStatusDeliversNothingAndCountsAgainstItsDownloadId)
{
    unsigned failures = 0;
    for (const auto& [status, code] :
         {std::pair{404, kErrRetry}, {503, kErrRetry}, {401, kErrHttp}, {502, kErrHttp}, {302, kErrHttp}}) {
        Answer([answered = status](Response& response) { response.status = answered; });
        const Fetched fetched = Fetch(url);
        EXPECT_EQ(fetched.code, code) << status;
        EXPECT_EQ(fetched.rawCode, kErrHttp);
        EXPECT_EQ(fetched.status, status);
        EXPECT_EQ(fetched.body, "");
        EXPECT_EQ(fetched.retry, ++failures);
    }

    Ask audio(url);
    audio.id = ID_FRAGMENT_AUDIO;
    EXPECT_EQ(Fetch(audio).retry, 1u);
    origin.SetHook({});
    EXPECT_EQ(Fetch(url).retry, 0u);
    EXPECT_EQ(Fetch(origin.Url("/missing")).retry, 1u);
    curl->Reset();
    EXPECT_EQ(Fetch(origin.Url("/missing")).retry, 1u);
}

TEST_F(Result, BrokenConnections)
{
    const struct {
        std::function<void(Response&)> fault;
        int code, rawCode, status;
        const char* body;
    } cases[] = {
        {[](Response& r) { r.hangUp = true; }, kErrRecv, kErrHttp, 0, ""},
        {[](Response& r) { r.cutAfter = 6; }, kErrRetry, kErrPartialTransfer, 200, "012345"},
        {[](Response& r) { r.cutAfter = 10, r.chunked = true; }, kErrRetry, kErrPartialTransfer, 200, "0123456789"},
        {[](Response& r) { r.stallAfter = 6; }, kErrTimeout, kErrTimeout, 200, "012345"},
        {[](Response& r) { r.Redirect("http://127.0.0.1:1/"); }, kErrConnectFail, kErrConnectFail, 302, ""},
        {[](Response& r) { r.Redirect("/a"); }, kErrHttp, kErrHttp, 302, ""},
    };
    for (const auto& [fault, code, rawCode, status, body] : cases) {
        SetTimeout(code == kErrTimeout ? 3 : kDeadline.count());
        Answer(fault);
        const Fetched fetched = Fetch(url);
        EXPECT_EQ(std::tie(fetched.code, fetched.rawCode, fetched.status), std::tie(code, rawCode, status));
        EXPECT_EQ(fetched.body, body);
    }
}

TEST_F(Result, AReportFailsWithItsOwnCodeWhenTheServerAnswered)
{
    for (const auto& [target, code] :
         {std::pair{url, kErrNone}, {origin.Url("/missing"), kErrReportFailed}, {"http://127.0.0.1:1/", kErrRecv}}) {
        StartText(target, true);
        EXPECT_EQ(Finish().code, code) << target;
    }
}

TEST_F(Result, OnlyADebugRequestTakesAnErrorPageButTheSettingCapturesHeadersToo)
{
    Answer([](Response& response) { response.status = 404; });
    EXPECT_EQ(Fetch(url).headerText, "");

    Ask debug(url, "4-5");
    debug.debug = true;
    UnitObject* unit = Start(debug);
    EXPECT_EQ(unit->debugTag + unit->debugRange, "tag4-5");
    const Fetched page = Finish();
    EXPECT_EQ(std::tie(page.code, page.status, page.body), std::tuple(kErrNone, 404, "0123456789"));
    EXPECT_THAT(page.headerText, HasSubstr("HTTP/1.1 404"));

    settings.UpdateSettingJson(R"({"debug":{"curl_debug":true}})");
    const Fetched segment = Fetch(url);
    EXPECT_EQ(std::tie(segment.code, segment.status, segment.body), std::tuple(kErrRetry, 404, ""));
    EXPECT_THAT(segment.headerText, HasSubstr("HTTP/1.1 404"));
    EXPECT_NE(segment.serverDate, 0);
}

TEST_F(Result, ARedirectReportsWhereTheBodyFinallyCameFrom)
{
    origin.SetHook([this](const Request& request, Response& response) {
        if (request.path == "/start") response.Redirect(origin.Url("/x/y/one"), 308);
        if (request.path == "/x/y/one") response.Redirect("../two?k=v", 303);
        response.SetBody(request.path == "/x/two" ? "the manifest" : "moved");
        response.chunked = request.path == "/x/two";
    });
    const Fetched fetched = Fetch(origin.Url("/start"));
    EXPECT_EQ(fetched.body, "the manifest");
    EXPECT_EQ(fetched.total, 0u);
    EXPECT_EQ(Fetch({origin.Url("/start"), "4-6"}).body, "man");
    EXPECT_EQ(Fetch(url).code, kErrNone);
    EXPECT_THAT(redirects, ElementsAre(origin.Url("/x/two?k=v")));
}

TEST_F(Result, TheFirstDateOfATimingRequestReachesTheClient)
{
    origin.SetHook([](const Request& request, Response& response) {
        if (request.path == "/a") return;
        response.Redirect("/a");
        response.date.reset();
        response.headers.emplace("date", "Sun, 06 Nov 1994 08:49:37 GMT");
    });
    Ask ask(origin.Url("/time"));
    EXPECT_EQ(Fetch(ask).serverDate, 784111777);
    ask.timing = ask.head = true;
    const Fetched fetched = Fetch(ask);
    EXPECT_EQ(std::tie(fetched.code, fetched.body), std::tuple(kErrNone, ""));
    EXPECT_EQ(origin.Requests().back().method, "HEAD");
    EXPECT_THAT(timings, ElementsAre(784111777));
}

TEST_F(Result, ThePredictorHearsOfSampledBytesButNotOfTheBurstAfterAResume)
{
    struct Listener : BandwidthPredictorBase {
        Listener() : BandwidthPredictorBase("listener") {}
        void AddRxTimeInfo(long long fromMs, long long toMs, unsigned bytes) override
        {
            heard += std::to_string(bytes) + " in " + std::to_string(toMs - fromMs) + ";";
        }
        void ResetRxBaseTime(long long) override { heard += "reset;"; }
        int GetAverageBandwidth() const override { return 0; }
        void OnStart(int64_t) override {}
        void Poll(int64_t) override {}
        std::string heard;
    } predictor;
    FakeClock clock;
    Restart(&predictor);

    Ask unsampled(url);
    unsampled.noBandwidthSample = true;
    Fetch(unsampled);

    Answer([](Response& response) { response.stallAfter = 4; });
    for (const int sinceResumeMs : {100, 101}) {
        UnitObject* unit = Start(url);
        ASSERT_TRUE(WaitUntil([&] { return curl->GetPos(unit) == 4; }));
        clock.Advance(5000);
        curl->Pause(unit);
        curl->Resume(unit);
        clock.Advance(sinceResumeMs);
        origin.ReleaseStalls();
        Finish();
    }
    curl->Quit();
    EXPECT_EQ(predictor.heard, "4 in 0;reset;4 in 0;6 in 101;");
}

TEST_F(Result, ABodyThatRunsPastItsLimitEndsAsIfCut)
{
    origin.SetHook([](const Request& request, Response& response) {
        if (request.path != "/endless") return;
        response.produce = [](BodyWriter& body) {
            while (body.Write(std::string(1000, '\0'))) continue;
        };
    });
    const struct {
        const char* path;
        const char* range;
        uint64_t limit;
        int code;
        const char* body;
    } cases[] = {
        {"/a", "", 10, kErrNone, "0123456789"},
        {"/a", "", 9, kErrRetry, "012345678"},
        {"/a", "2-", 3, kErrRetry, "234"},
        {"/a", "", 0, kErrRetry, ""},
        {"/endless", "", 50'000, kErrRetry, nullptr},
    };
    for (const auto& [path, range, limit, code, body] : cases) {
        SCOPED_TRACE(std::string(path) + " " + range + " " + std::to_string(limit));
        {
            const CurlItemLock beforeTheFirstByte(*curl);
            curl->LimitBody(Start({origin.Url(path), range}), limit);
        }
        const Fetched fetched = Finish();
        EXPECT_EQ(fetched.code, code);
        EXPECT_EQ(fetched.rawCode, code == kErrNone ? kErrNone : kErrPartialTransfer);
        EXPECT_EQ(fetched.body, body ? body : std::string(limit, '\0'));
    }
}

}  // namespace
}  // namespace nettest
