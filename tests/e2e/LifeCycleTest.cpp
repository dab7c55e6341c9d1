// Engines side by side, calls from many threads, and closing at awkward moments. The sanitizers judge much of it.
#include <atomic>
#include <future>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

// The async policy starts a thread at once instead of leaving the work until someone asks for the
// result. The future's destructor waits for that thread, so a test that returns early still joins
// it, and a discarded future would make the call sequential.
template <typename Work>
auto InParallel(Work work)
{
    return std::async(std::launch::async, std::move(work));
}

// Queries and setters that take each of the engine's locks. False once the engine is gone.
bool Meddle(int id)
{
    // Scratch variables. What the calls write here is not looked at, so one variable may serve
    // several of them.
    int64_t ms = 0;
    uint32_t number = 0;
    unsigned long bitrate = 0;
    bool flag = false;
    char* json = nullptr;
    _StreamAttributes* list = nullptr;
    DashGetMediaPresentationDuration(id, &ms);
    DashGetTimeLineStartTime(id, &ms);
    DashGetDownloadBufferDuration(id, &number);
    DashGetCurrentBandwidth(id, &number);
    DashGetCurrentBitrate(id, &bitrate);
    DashGetStreamsInfo(id, &flag, &flag, &flag);
    // The caller frees the text. It starts as null, so the free does no harm if the call gives
    // nothing.
    DashGetMpdJsonInfo(id, &json);
    free(json);
    // The list belongs to the caller as well. The exchange steps to the next node before the
    // current one is freed, so no freed node is read.
    DashGetStreamAttribute(id, &list, kVideo);
    while (list) free(std::exchange(list, list->next));
    DashSetBitrates(id, 1);
    DashSetAdaptiveBitrates(id);
    DashSetPreferredLanguage(id, "en");
    DashSetAppId(id, "news.app");
    DashSetCertificatePath(id, "/nowhere");
    DashSetAudioSupportedCodec(id, "audio/mpeg");
    DashDisableCodecFilter(id);
    DashUpdateSetting(id, R"({"streaming":{"multiQueueDuration":1}})");
    // The one result that counts: threads that loop on Meddle stop when the id no longer answers.
    return DashGetStartPosition(id, &ms) == DASH_OK;
}

// The members build on one another in this order: the tracks make the Period, and the Period is
// published twice under url. So a full playback gives the media of both tracks twice, which is
// what twice stands for.
class LifeCycle : public EndToEnd {
protected:
    const Track video = Video("v"), audio = Audio("a");
    const Period period{
        {video, audio}, "", R"(<EventStream schemeIdUri="urn:example"><Event>text</Event></EventStream>)"};
    const std::string url = Publish(origin, {{period, period}});
    const std::vector<Track> twice = {video, audio, video, audio};
};

TEST_F(LifeCycle, EnginesComeAndGoWhileAnotherPlays)
{
    // This holds the first engine in mid-playback at its third video segment until the others have
    // come and gone.
    Stall(video.SegmentPath(2), 1000);
    ASSERT_EQ(host.Open(url), DASH_OK);
    const auto playAnother = [this](const std::string& id) {
        // The id is captured by value, as the string passed to playAnother is gone before the
        // thread is done with it.
        return InParallel([this, id] {
            Host other;
            const Track own = Video(id);
            ASSERT_EQ(other.Open(Publish(origin, OnePeriod({own}), "/" + id)), DASH_OK);
            EXPECT_TRUE(Delivers(other, {own}));
        });
    };
    // Both threads are started while the list is built, before the first wait, so the two engines
    // also overlap each other.
    for (const auto& other : {playAnother("second"), playAnother("third")}) other.wait();
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(2)));
    origin.ReleaseStalls();
    EXPECT_TRUE(Delivers(host, twice));
}

TEST_F(LifeCycle, ARepeatedIdReachesItsSecondEngineOnceTheFirstIsClosed)
{
    ASSERT_EQ(host.Open(url), DASH_OK);
    // A second engine is put behind an id already in use. The calls still reach the first one,
    // which is open, until that is closed.
    ASSERT_EQ(DashStreamInit(host.Id()), DASH_OK);
    uint32_t live = 0;
    EXPECT_EQ(DashGetIsLiveStream(host.Id(), &live), DASH_OK);
    EXPECT_EQ(host.Close(), DASH_OK);
    // Now the second engine answers. It has no presentation yet, hence the error.
    EXPECT_EQ(DashGetIsLiveStream(host.Id(), &live), DASH_ERROR);

    // This one has no callback, so the engine itself frees what its events would hand over.
    ASSERT_EQ(host.Open(url), DASH_OK);
    EXPECT_TRUE(Delivers(host, twice));
    EXPECT_EQ(host.Close(), DASH_OK);
    // Both engines are gone, so there is nothing left to close.
    EXPECT_EQ(host.Close(), DASH_ERROR);
}

// The engine behind the id runs until the process exits, which must be harmless.
TEST_F(LifeCycle, AForgottenIdIsFreeForANewEngine)
{
    DashClearInst();
    // The id is unknown from here on, so this close finds no engine, although the old one still
    // exists.
    EXPECT_EQ(host.Close(), DASH_ERROR);
    ASSERT_EQ(DashStreamInit(host.Id()), DASH_OK);
    ASSERT_EQ(host.Open(url), DASH_OK);
    EXPECT_TRUE(Delivers(host, twice));
}

TEST_F(LifeCycle, ASecondOpenReplacesThePresentation)
{
    // The first open is caught with its first video segment under way, and the stall isn't
    // released: the second open has to abandon the transfer rather than wait for it.
    Stall(video.SegmentPath(0), 1000);
    ASSERT_EQ(host.Open(url), DASH_OK);
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(0)));
    const Track other = Video("other");
    ASSERT_EQ(host.Open(Publish(origin, OnePeriod({other}), "/other")), DASH_OK);
    // A sample left over from the first presentation would make this fail.
    EXPECT_TRUE(Delivers(host, {other}));
}

TEST_F(LifeCycle, ACloseInMidTransferEndsThePullsOfAnotherThread)
{
    Stall(video.SegmentPath(1), 1000);
    ASSERT_EQ(host.Open(url), DASH_OK);
    auto pulls = InParallel([&] { return host.PullToEnd(); });
    // Waiting for the request makes sure that the close lands in the middle of the transfer.
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(1)));
    EXPECT_EQ(host.Close(), DASH_OK);
    // The pulls end with an error, not with the end of the stream. The get also joins the thread,
    // so the samples can be read below.
    EXPECT_EQ(pulls.get(), DASH_ERROR);
    // How much was pulled depends on timing, but it must be an unbroken run from the start.
    EXPECT_TRUE(IsPrefixOf(host.SamplesOf(kVideo), video.SamplesOf()));
}

TEST_F(LifeCycle, ACloseFailsTheOpenThatIsUnderWay)
{
    // With the manifest held back the open can't finish by itself, so only the close can end it.
    Stall(kManifestPath);
    auto open = InParallel([&] { return host.Open(url); });
    ASSERT_TRUE(AwaitRequest(kManifestPath));
    EXPECT_EQ(host.Close(), DASH_OK);
    EXPECT_EQ(open.get(), DASH_ERROR);
}

TEST_F(LifeCycle, OtherThreadsAndTheCallbackMayCallInFromOpenToClose)
{
    // The callback needs the id, which is known only once the Host is built. Until then it meddles
    // with 0.
    std::atomic<int> id{0};
    Host busy([&](const HostEvent&) { Meddle(id); });
    id = busy.Id();
    const auto meddle = [&] {
        while (Meddle(id)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // These futures are destroyed before busy and id, and their destructors wait for the threads.
    // The threads stop only when the engine is closed, so the checks from here on are EXPECTs: an
    // early return would skip the Close and hang.
    const auto meddlers = {InParallel(meddle), InParallel(meddle)};

    OnRequest("/moved.mpd", [target = url](Response& response) { response.Redirect(target); });
    EXPECT_EQ(busy.Open(origin.Url("/moved.mpd")), DASH_OK);
    EXPECT_TRUE(Delivers(busy, twice));
    EXPECT_EQ(busy.Seek(1000), DASH_OK);
    // Segment 1 is the one that begins at 1000 ms, so delivery starts there.
    EXPECT_TRUE(Delivers(busy, twice, 1));
    EXPECT_EQ(busy.Seek(0), DASH_OK);
    EXPECT_EQ(busy.Close(), DASH_OK);
}

// What an engine's callback gets from the calls that would wait for the raiser of the event.
std::vector<int> OpenSeekPullAndClose(int id, const std::string& url)
{
    char buffer[16];
    unsigned size = 0;
    int type = kVideo;
    // A braced list is evaluated from left to right, so the close is tried last and the answers
    // stand in the order of the calls.
    return {DashStreamOpen(id, url.c_str(), 0, 1, 0, -1, -1, 0), DashStreamSeek(id, 0, 1, 0, -1, -1),
            DashStreamSetSpeed(id, 0, 1), DashStreamGetData(id, buffer, sizeof buffer, &size, &type, 0),
            DashStreamClose(id)};
}

TEST_F(LifeCycle, TheCallbackCannotOpenSeekPullOrCloseItsOwnEngine)
{
    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<int> id{0};
    std::vector<int> onHostThread, onEngineThread;
    Host caller([&](const HostEvent& event) {
        // Events are raised both inside the host's own calls and on the engine's threads. The
        // first of either kind makes the attempts, and later ones find the answers filled in.
        std::vector<int>& answers = event.thread == hostThread ? onHostThread : onEngineThread;
        if (answers.empty()) answers = OpenSeekPullAndClose(id, url);
    });
    id = caller.Id();
    ASSERT_EQ(caller.Open(url), DASH_OK);
    // Playing to the end shows that the refused calls left the engine as it was.
    EXPECT_TRUE(Delivers(caller, twice));
    EXPECT_THAT(onHostThread, testing::ElementsAre(DASH_ERROR, DASH_ERROR, DASH_ERROR, DASH_ERROR, DASH_ERROR));
    // An empty list would differ too, so this also proves that an event came on an engine's
    // thread.
    EXPECT_EQ(onEngineThread, onHostThread);

    // The callback of another engine may.
    std::atomic<bool> tried{false};
    // Starts as an error, so the last check fails if the callback never gets to try.
    std::atomic<int> closed{DASH_ERROR};
    Host other([&](const HostEvent& event) {
        // Only events on the host's thread count. They come within other.Open, so the close has
        // been tried by the time that returns.
        if (event.thread == hostThread && !tried.exchange(true)) closed = caller.Close();
    });
    ASSERT_EQ(other.Open(url), DASH_OK);
    EXPECT_EQ(closed, DASH_OK);
}

TEST_F(LifeCycle, APullDoesNotWaitForASeek)
{
    // Holds no thread's id until the seek begins, so the events of the open pass straight through.
    std::atomic<std::thread::id> seeker;
    std::atomic<bool> held{false}, pulled{false}, pulledInTime{false};
    Host busy([&](const HostEvent& event) {
        // The first event of the seek is held, and with it the seek. Later ones go by.
        if (event.thread != seeker.load() || held.exchange(true)) return;
        // If the pull had to wait for the seek, neither could go on. This wait would then run out
        // and leave pulledInTime false.
        pulledInTime = WaitUntil([&] { return pulled.load(); });
    });
    ASSERT_EQ(busy.Open(url), DASH_OK);
    auto seek = InParallel([&] {
        seeker = std::this_thread::get_id();
        return busy.Seek(0);
    });

    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    char buffer[64];
    // Not zero, so that the 0 expected below must have been written by the call.
    unsigned size = 1;
    int type = kVideo;
    EXPECT_EQ(DashStreamGetData(busy.Id(), buffer, sizeof buffer, &size, &type, 0), DASH_OK);
    EXPECT_EQ(size, 0u);
    pulled = true;
    EXPECT_EQ(seek.get(), DASH_OK);
    EXPECT_TRUE(pulledInTime);
    EXPECT_TRUE(Delivers(busy, twice));
}

// The events of the open come while it is under way, and the host asks about the presentation they announce.
TEST_F(LifeCycle, TheCallbackIsToldTheDurationWhileTheOpenGoesOn)
{
    std::atomic<int> id{0};
    std::vector<std::pair<int, int64_t>> answers;
    Host asker([&](const HostEvent& event) {
        if (event.code != DASH_EVENT_TEMI_PERIODS) return;
        int64_t ms = 0;
        const int result = DashGetDuration(id, &ms);
        answers.emplace_back(result, ms);
    });
    id = asker.Id();
    const Track only = Video("only");
    ASSERT_EQ(asker.Open(Publish(origin, {{Period{{only}}, Period{{only}}, Period{{only}}}}, "/three")), DASH_OK);
    // Even the first answer must cover all three Periods. Each accepts an empty list, so the size
    // is checked as well.
    EXPECT_THAT(answers, testing::Each(std::pair<int, int64_t>(DASH_OK, 3 * kClipMs)));
    EXPECT_THAT(answers, testing::SizeIs(3));
}

TEST_F(LifeCycle, TheCallbackMayBeRemovedWhileEventsAreRaised)
{
    std::atomic<bool> playing{true};
    auto removals = InParallel([&] {
        for (; playing; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
            DashSetOnEventCallback(host.Id(), nullptr, nullptr);
    });
    // EXPECT and not ASSERT: a return before playing is cleared would leave the other thread
    // looping, and its future waiting for it without end.
    EXPECT_EQ(host.Open(url), DASH_OK);
    EXPECT_TRUE(Delivers(host, twice));
    playing = false;
}

TEST_F(LifeCycle, AnExceptionDoesNotLeaveAnExportedFunction)
{
    Host thrower([](const HostEvent& event) {
        if (event.code == DASH_EVENT_VARIANT_INFO) throw std::runtime_error("from the host's callback");
    });
    // The exception is raised inside the open and has to come back as a result code.
    EXPECT_EQ(thrower.Open(url), DASH_ERROR);
    // The engine must still close, so the exception may not leave a lock held.
    EXPECT_EQ(thrower.Close(), DASH_OK);
}

}  // namespace
}  // namespace e2e
