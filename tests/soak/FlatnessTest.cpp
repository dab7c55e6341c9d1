// What an engine holds must not grow with how often it is opened or how long a live stream has played.
#include <malloc.h>

#include <filesystem>
#include <future>
#include <iostream>

#include "e2e/harness/EndToEnd.h"
#include "e2e/harness/LiveOrigin.h"
#include "soak/SideCalls.h"

// The sanitizers bring an allocator of their own.
extern "C" __attribute__((weak, visibility("default"))) size_t __sanitizer_get_current_allocated_bytes();

namespace soak {
namespace {

using namespace e2e;
using namespace std::chrono_literals;
using std::to_string;

int64_t HeapBytes()
{
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

int64_t EntriesOf(const char* folder)
{
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

// The least that the process held at several moments, which leaves out what was only passing through.
struct Holdings {
    void Sample()
    {
        heapBytes = std::min(heapBytes, HeapBytes());
        descriptors = std::min(descriptors, EntriesOf("/proc/self/fd"));
        threads = std::min(threads, EntriesOf("/proc/self/task"));
    }

    int64_t heapBytes = INT64_MAX;
    int64_t descriptors = INT64_MAX;
    int64_t threads = INT64_MAX;
};

// Compares the process before and after `count` steps, once its caches are warm.
void ExpectFlat(const std::string& what, int count, const std::function<void()>& step)
{
    // Less than the smallest block, 16 bytes, lost in each of a thousand steps.
    constexpr int64_t kHeapSlackBytes = 12'000;
    // The origin lives in this process too, and clears away an ended connection only when the next one comes.
    constexpr int64_t kConnectionSlack = 3;

    const auto run = [&](int steps) {
        Holdings least;
        for (int i = 0; i < steps && !testing::Test::HasFailure(); ++i) {
            step();
            least.Sample();
        }
        return least;
    };
    const int stretch = count / 4;
    run(stretch);
    const Holdings before = run(stretch);
    run(count - stretch);
    const Holdings after = run(stretch);

    std::cout << "flat: " << what << ": heap " << before.heapBytes << " -> " << after.heapBytes
              << " bytes, descriptors " << before.descriptors << " -> " << after.descriptors << ", threads "
              << before.threads << " -> " << after.threads << std::endl;
    EXPECT_LE(after.heapBytes - before.heapBytes, kHeapSlackBytes);
    EXPECT_LE(after.descriptors - before.descriptors, kConnectionSlack);
    EXPECT_LE(after.threads - before.threads, kConnectionSlack);
}

// The close finds the engine anywhere between its first request and the end.
void OpenAndClose(const std::string& url, int expectedResult, Dice dice)
{
    Host host;
    ASSERT_EQ(host.Open(url, dice.Below(2 * kClipMs)), expectedResult);
    const auto until = std::chrono::steady_clock::now() + dice.UpTo(150ms);
    std::ignore = host.PullUntil([&] {
        MakeSideCall(host.Id(), dice);
        return std::chrono::steady_clock::now() >= until;
    });
    if (dice.Percent(30)) host.Seek(0);
    EXPECT_EQ(host.Close(), DASH_OK);
}

TEST(Flatness, OverOpensAndCloses)
{
    const testsupport::FakeDeviceRoot device;
    Origin origin;
    const Period period{{{{Video("low"), Video("high", 400'000)}}, Audio("a"), Subtitles("s")}};
    origin.Serve("/broken.mpd", "<MPD><Period>");
    const std::pair<std::string, int> opens[] = {
        {Publish(origin, {{period, period}}), DASH_OK},
        {Publish(origin, OnePeriod({VideoClip(Addressing::Indexed), AudioClip(Addressing::Timeline)}), "/clip"),
         DASH_OK},
        {origin.Url("/broken.mpd"), DASH_ERROR_MPD_PARSE},
        {origin.Url("/missing.mpd"), DASH_ERROR_MPD_DOWNLOAD},
    };

    int cycle = 0;
    ExpectFlat("500 cycles of four engines", 500, [&] {
        std::vector<std::future<void>> engines;
        for (const auto& [url, result] : opens)
            engines.push_back(std::async(std::launch::async, OpenAndClose, url, result, Dice(to_string(++cycle))));
        for (std::future<void>& engine : engines) engine.get();
        origin.ClearRequests();
    });
}

// Periods come and go, and every manifest has an event that the one before did not have.
class LiveFlatness : public testing::Test {
protected:
    static constexpr int kSegmentMs = 300;
    static constexpr int kPeriodMs = 2 * kSegmentMs;
    static constexpr int kWindowMs = 10'000;

    void ExpectFlatBy(LiveAddressing addressing, const std::string& name);

    void MoveOn(LivePresentation& live)
    {
        const int64_t nowMs = origin.NowMs();
        for (; nextPeriodMs < nowMs + 2 * kPeriodMs; nextPeriodMs += kPeriodMs) {
            live.periods.push_back(
                {SetsOf({{kVideo, "v", 80'000, 0, kSegmentMs}, {kAudio, "a", 32'000, 0, kSegmentMs}}),
                 to_string(nextPeriodMs), nextPeriodMs, nextPeriodMs + kPeriodMs});
        }
        while (live.periods.front().endMs < nowMs - 2 * kWindowMs) live.periods.erase(live.periods.begin());
        ++eventId;
        for (LivePeriod& period : live.periods)
            period.children = R"(<EventStream schemeIdUri="urn:example"><Event duration="1" id=")" +
                              to_string(eventId) + R"(">news</Event></EventStream>)";
    }

    void PlayUntilRefresh()
    {
        origin.Change([this](LivePresentation& live) { MoveOn(live); });
        ASSERT_TRUE(host.PullUntil([this] { return !host.Events(DASH_EVENT_CHECK_STREAMS).empty(); }));
        if (!host.Bytes(kVideo).empty()) lastVideoMs = origin.NowMs();
        ASSERT_LT(origin.NowMs() - lastVideoMs, kWindowMs) << "playback stalled";
        host.Forget();
        origin.Http().ClearRequests();
    }

    testsupport::FakeDeviceRoot device;
    LiveOrigin origin;
    Host host;
    int64_t nextPeriodMs = 0;
    int64_t lastVideoMs = 0;
    int eventId = 0;
};

void LiveFlatness::ExpectFlatBy(LiveAddressing addressing, const std::string& name)
{
    LivePresentation live;
    live.addressing = addressing;
    live.windowMs = kWindowMs;
    live.updatePeriodMs = 40;
    const std::string url = origin.Publish(live);
    origin.Change([this](LivePresentation& published) { MoveOn(published); });
    ASSERT_EQ(host.Open(url, /*startMs=*/-1), DASH_OK);
    lastVideoMs = origin.NowMs();

    // The engine keeps so many of the Periods that have gone.
    constexpr int kKeptPeriods = 100;
    const int64_t filledAtMs = origin.NowMs() + kKeptPeriods * kPeriodMs;
    while (origin.NowMs() < filledAtMs) ASSERT_NO_FATAL_FAILURE(PlayUntilRefresh());

    ExpectFlat("1000 live refreshes by " + name, 1000, [this] { PlayUntilRefresh(); });
    EXPECT_THAT(origin.Refusals(), testing::IsEmpty());
}

TEST_F(LiveFlatness, OverRefreshesByNumber)
{
    ExpectFlatBy(LiveAddressing::Number, "number");
}

TEST_F(LiveFlatness, OverRefreshesByTimeline)
{
    ExpectFlatBy(LiveAddressing::Timeline, "timeline");
}

}  // namespace
}  // namespace soak
