// Starting, cancelling, ending and resetting transfers.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include "TransportFixture.h"

namespace nettest {
namespace {

// Serves two resources of ten bytes: /a comes whole, while /stall halts after four, which keeps a
// transfer unfinished while a test acts on it.
class Control : public TransportFixture {
protected:
    Control()
    {
        origin.Serve("/a", "0123456789");
        origin.Serve("/stall", "0123456789");
        origin.SetHook([](const Request& request, Response& response) {
            if (request.path == "/stall") response.stallAfter = 4;
        });
    }

    UnitObject* StartStalled()
    {
        UnitObject* unit = Start(origin.Url("/stall"));
        // Past this wait the client holds "0123" and the transfer is still open. It is EXPECT,
        // since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return curl->GetPos(unit) == 4; }));
        return unit;
    }

    // Leaves the slot in the completed queue.
    UnitObject* StartAndLetComplete()
    {
        const LogCapture log;
        UnitObject* unit = Start(url);
        EXPECT_TRUE(WaitUntil([&] { return log.Contains("--- final unit->code"); }));
        return unit;
    }

    const std::string url = origin.Url("/a");
};

TEST_F(Control, ARefusedStartLeavesTheSlotPointerAlone)
{
    UnitObject* unit = nullptr;
    EXPECT_EQ(TryStart({""}, unit), kErrEmptyUrl);
    for (const char* other : {"ftp://127.0.0.1/a", "gopher://127.0.0.1/", "FILE:///etc/passwd", "127.0.0.1/a"}) {
        EXPECT_EQ(TryStart({other}, unit), kErrRefusedRequest) << other;
    }
    // In turn: reversed, without a first byte, not a number, with a line break that would start a
    // header of its own, and two ranges at once.
    for (const char* range : {"5-4", "-5", "x", "0-1\r\nEvil: 1", "0-1,4-5"}) {
        EXPECT_EQ(TryStart({url, range}, unit), kErrRefusedRequest) << range;
    }
    EXPECT_EQ(StartText("segment.m4s"), nullptr);
    EXPECT_EQ(curl->BeginDownload3(0, unit, false, nullptr), kErrEmptyUrl);
    EXPECT_EQ(curl->BeginDownload3(40, unit, false, nullptr), kErrFail);

    // Reset makes the key outdated, so a caller that took its key before the reset can no longer
    // start anything with it.
    const unsigned stale = curl->GetRequestKey();
    curl->Reset();
    EXPECT_EQ(curl->BeginDownload(stale, url, false, unit, false, nullptr, false, false, false, false), kErrFail);
    EXPECT_EQ(curl->BeginDownload2(stale, url, "", false, unit, false, nullptr, false, false, false, ""), kErrFail);
    curl->Quit();
    EXPECT_EQ(TryStart(url, unit), kErrFail);

    EXPECT_EQ(unit, nullptr);
    EXPECT_TRUE(curl->IsIdle());
    EXPECT_FALSE(curl->Cancel(unit) || curl->Pause(unit) || curl->Resume(unit) || curl->IsDownloading(unit));
    EXPECT_EQ(curl->EndDownload(unit), kErrFail);
}

TEST_F(Control, ARangeMayBeGluedToTheUrlAndARecordRequestedAgain)
{
    // The range stands directly before the scheme, and both its ends count: 2-4 of 0123456789 is
    // 234.
    StartText("2-4" + url);
    EXPECT_EQ(Finish().body, "234");
    UnitObject* unit = nullptr;
    ASSERT_EQ(curl->BeginDownload3(0, unit, false, nullptr), 0);
    EXPECT_EQ(Finish().body, "234");
}

TEST_F(Control, TwentyTransfersRunAtOnceAndTheirSlotsThenServeAnotherHost)
{
    // Twenty stalled transfers take all the slots, so the next start is refused with kErrFail.
    for (int i = 0; i < 20; ++i) StartStalled();
    UnitObject* unit = nullptr;
    EXPECT_EQ(TryStart(url, unit), kErrFail);

    origin.ReleaseStalls();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Finish().body, "0123456789");
    EXPECT_TRUE(curl->IsIdle());
    EXPECT_EQ(Fetch("http://localhost:" + std::to_string(origin.Port()) + "/a").code, kErrNone);
}

TEST_F(Control, CancelEndsATransferInAnyState)
{
    for (const bool paused : {false, true}) {
        UnitObject* unit = StartStalled();
        if (paused) curl->Pause(unit);
        EXPECT_TRUE(curl->Cancel(unit));
        const Fetched fetched = Finish();
        EXPECT_EQ(fetched.code, kErrAborted);
        EXPECT_EQ(fetched.retry, 0u);
    }

    // Pausing a transfer that has completed changes nothing but the answers about it.
    UnitObject* completed = StartAndLetComplete();
    // Each call is true even when it changes nothing, as the second Pause and the second Resume
    // do.
    EXPECT_TRUE(curl->Pause(completed) && curl->IsPause(completed) && curl->Pause(completed));
    EXPECT_TRUE(curl->Resume(completed) && !curl->IsPause(completed) && curl->Resume(completed));
    EXPECT_TRUE(curl->Pause(completed));
    EXPECT_TRUE(curl->Cancel(completed));
    EXPECT_FALSE(curl->Cancel(completed));
    EXPECT_EQ(Finish().code, kErrAborted);

    // libcurl has the whole body and reports success, but the client never took it.
    OnOffer([this](UnitObject* unit) { return !curl->Cancel(unit); });
    EXPECT_EQ(Fetch(url).code, kErrAborted);
}

TEST_F(Control, TheClientCanFailATransferForGood)
{
    origin.Serve("/large", RandomBytes(1'000'000));
    for (const char* path : {"/a", "/large"}) {
        int offers = 0;
        // Fail's answer becomes the callback's. A single offer in total shows that the rest of the
        // large body is not offered afterwards.
        OnOffer([&](UnitObject* unit) { return ++offers && curl->Fail(unit, kErrFail); });
        EXPECT_EQ(Fetch(origin.Url(path)).code, kErrFail);
        EXPECT_EQ(offers, 1);
    }
    // The return type has to be written out, since a lambda that only throws would return void.
    // The exception becomes an error code rather than leaving the transport.
    OnOffer([](UnitObject*) -> bool { throw std::bad_alloc(); });
    EXPECT_EQ(Fetch(url).code, kErrPartialTransfer);
}

TEST_F(Control, EndDownloadWaitsForARunningTransferAndTakesItOffTheQueue)
{
    UnitObject* unit = Start(origin.Url("/missing"));
    // The first call waits for the failed transfer and gives its code; by the second the slot has
    // been given back, and the answer is 0.
    EXPECT_EQ(curl->EndDownload(unit), kErrRetry);
    EXPECT_EQ(curl->EndDownload(unit), 0);

    unit = StartAndLetComplete();
    EXPECT_EQ(curl->EndDownload(unit), kErrNone);
    EXPECT_EQ(Completed(), nullptr);
    EXPECT_TRUE(curl->IsIdle());
}

TEST_F(Control, ResetTakesBackEverySlotAndReportsNone)
{
    // Four slots, each in another state (completed, running, paused, refused by the client), and
    // the 16 below make up all twenty.
    StartAndLetComplete();
    StartStalled();
    curl->Pause(StartStalled());
    std::atomic<bool> refused{false};
    OnOffer([&](UnitObject*) { return !(refused = true); });
    Start(url);
    ASSERT_TRUE(WaitUntil([&] { return refused.load(); }));
    // Plain Start, as the client now refuses everything and the position that StartStalled waits
    // for would never be reached.
    for (int i = 0; i < 16; ++i) Start(origin.Url("/stall"));

    curl->Reset();
    OnOffer({});
    EXPECT_TRUE(WaitUntil([&] { return curl->IsIdle(); }));
    EXPECT_EQ(Completed(), nullptr);
    EXPECT_EQ(Fetch(url).body, "0123456789");
}

TEST_F(Control, ResetSparesAFreshStartThatCompletesBeforeItReturns)
{
    StartStalled();
    std::thread resetting([&] { curl->Reset(); });
    // Idle means that Reset has taken the stalled slot, though it may not have returned. The start
    // that follows must not be swept up with the old one.
    EXPECT_TRUE(WaitUntil([&] { return curl->IsIdle(); }));
    Start(url);
    resetting.join();
    EXPECT_EQ(Finish().body, "0123456789");
}

TEST_F(Control, ACallEndsTheWaitForASilentServer)
{
    // Were each call to sit out the wait of 300 ms, these would outlast the transfer's time-out.
    UnitObject* unit = StartStalled();
    // 300 waits of 300 ms would add up to 90 seconds, while the sleeps of 3 ms add up to 0.9.
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(3ms);
        ASSERT_EQ(Completed(), nullptr);
    }
    curl->Quit();
    EXPECT_FALSE(curl->IsDownloading(unit));
}

TEST_F(Control, CyclesMayBeRunByHandOrAtAFixedPeriod)
{
    curl = CreateCurl(curl_thread_option::FixedPeriod);
    curl->Init(nullptr, nullptr, &settings);
    EXPECT_FALSE(curl->RunOnce());

    UnitObject* unit = Start(url);
    // No loop runs yet, so each poll of WaitUntil drives one cycle itself.
    EXPECT_TRUE(WaitUntil([&] { return curl->RunOnce(); }));
    EXPECT_EQ(Completed(), unit);

    ASSERT_TRUE(curl->StartLoop());
    unit = Start(url);
    EXPECT_EQ(curl->EndDownload(unit), kErrNone);
}

TEST_F(Control, DescriptorsBeyondTheReachOfSelectWork)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    if (limit.rlim_max < 2 * FD_SETSIZE || setrlimit(RLIMIT_NOFILE, &limit) != 0) GTEST_SKIP();

    // A new descriptor gets the lowest free number. With FD_SETSIZE fillers open, the sockets
    // opened next get numbers of FD_SETSIZE and above, which an fd_set cannot hold.
    std::vector<int> fillers;
    while (fillers.size() < FD_SETSIZE) fillers.push_back(open("/dev/null", O_RDONLY));
    Answer([](Response& response) { response.delay = 20ms; });
    EXPECT_EQ(Fetch(url).body, "0123456789");
    for (const int filler : fillers) close(filler);
}

}  // namespace
}  // namespace nettest
