// Locks, threads, the heartbeat timer and the event sink.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "support/Platform.h"
#include "support/Wait.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashMutex.h"
#include "util/DashSimpleHeartBeatTimer.h"
#include "util/DashThread.h"
#include "util/HostMemory.h"

namespace {

using namespace Dashcommon;

TEST(RecursiveMutex, IsFreeOnlyAfterItsLastGuard)
{
    RecursiveMutex mutex;
    // The probe needs another thread, because a recursive mutex would let its holder in again. It
    // unlocks what it locked, so a successful probe leaves the mutex free.
    const auto freeForOthers = [&] {
        return std::async(std::launch::async, [&] { return mutex.TryLock() && mutex.Unlock() == 0; }).get();
    };
    {
        const LockGuard outer(mutex);
        {
            const LockGuard inner(mutex);
        }
        // The inner guard is gone, but the outer one still holds the mutex.
        EXPECT_FALSE(freeForOthers());
    }
    EXPECT_TRUE(freeForOthers());
}

bool CountDown(void* counter)
{
    // True asks for another call. Starting from 3, the calls answer true, true and false.
    return --*static_cast<std::atomic<int>*>(counter) > 0;
}

TEST(Thread, CallsItsRoutineUntilItAnswersFalse)
{
    Thread thread;
    // Joining a thread that was never created succeeds at once.
    EXPECT_TRUE(thread.Join());

    std::atomic<int> calls{3};
    ASSERT_TRUE(thread.Create(CountDown, &calls));
    EXPECT_TRUE(thread.IsThread());
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.IsThread());
    // A call after the false answer would leave -1 here.
    EXPECT_EQ(calls, 0);
}

TEST(Thread, AReplacedThreadGoesOnWithItsOwnArgument)
{
    std::atomic<int> first{100000}, second{100000};
    {
        Thread thread;
        ASSERT_TRUE(thread.Create(CountDown, &first));
        // The first routine has a long count so that it is likely still running when it is
        // replaced. Neither thread is joined, so both counters live outside this scope and are
        // waited for below.
        ASSERT_TRUE(thread.Create(CountDown, &second));
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return first == 0 && second == 0; }));
}

TEST(HeartBeatTimer, BeatsStayOnTheGridOfTheInterval)
{
    testsupport::FakeClock clock(50);
    DashSimpleHeartBeatTimer timer;
    // No interval has been set, so there is nothing to beat.
    EXPECT_FALSE(timer.checkIfHeartBeatOccurred());
    timer.setHeartBeatInterval(1000);

    // The time left before each poll is what an idle engine thread sleeps.
    struct Poll {
        int64_t nowMs;
        int64_t leftMs;
        bool beats;
    };
    // Set at 50, the timer is due at 1050, 2050 and so on. The poll at 3750 comes after two missed
    // points, 2050 and 3050, yet gets a single beat. The next is due at 4050 and not at 4750.
    const Poll polls[] = {{1049, 1, false}, {1050, 0, true},  {1050, 1000, false},
                          {3750, 0, true},  {4049, 1, false}, {4050, 0, true}};
    for (const auto& [nowMs, leftMs, beats] : polls) {
        clock.Set(nowMs);
        // Setting the same interval again must not restart the period, or no beat would ever fall
        // due here.
        timer.setHeartBeatInterval(1000);
        // Has to be read before the check below, which uses up a beat that is due.
        EXPECT_EQ(timer.msUntilHeartBeat(), leftMs) << nowMs;
        EXPECT_EQ(timer.checkIfHeartBeatOccurred(), beats) << nowMs;
    }
    timer.stop();
    EXPECT_EQ(timer.msUntilHeartBeat(), DashSimpleHeartBeatTimer::kDisabled);
}

TEST(HeartBeatTimer, StopsAndRestarts)
{
    testsupport::FakeClock clock;
    DashSimpleHeartBeatTimer timer;
    timer.setHeartBeatInterval(1000);
    timer.stop();
    clock.Advance(5000);
    EXPECT_FALSE(timer.checkIfEnabled());
    EXPECT_FALSE(timer.checkIfHeartBeatOccurred());

    timer.setHeartBeatInterval(1000);
    // The 5000 ms that passed while stopped do not count; the period starts anew.
    EXPECT_FALSE(timer.checkIfHeartBeatOccurred());
    timer.setHeartBeatInterval(0);
    EXPECT_TRUE(timer.checkIfHeartBeatOccurred());
    // With an interval of 0 every check beats, even though the clock stands still.
    EXPECT_TRUE(timer.checkIfHeartBeatOccurred());
}

TEST(HeartBeatTimer, GoesOnBeatingWhenTheClockIsSetBack)
{
    testsupport::FakeClock clock;
    DashSimpleHeartBeatTimer timer;
    timer.setHeartBeatInterval(1000);
    // An hour back. A timer that kept its old due time would stay silent for that hour; this one
    // must beat one interval after the new time.
    clock.Advance(-3'600'000);
    EXPECT_FALSE(timer.checkIfHeartBeatOccurred());
    clock.Advance(1000);
    EXPECT_TRUE(timer.checkIfHeartBeatOccurred());
}

struct Host {
    CPlayerSupport sink;
    std::string heard;

    // Takes one event with its text, then signs off from another thread, which a held lock would block.
    static void OnEvent(int code, int param, long long value, void* data, void* self)
    {
        Host& host = *static_cast<Host*>(self);
        // The callback owns the data and frees it on leaving.
        const HostPtr<char> text(static_cast<char*>(data));
        host.heard +=
            std::to_string(code) + " " + std::to_string(param) + " " + std::to_string(value) + " " + text.get();
        // It must be another thread, since a recursive lock would let the calling one through. If
        // the sink held its lock during the callback, this join would never return.
        std::thread([&] { host.sink.SetOnEventCallbackEx(nullptr, nullptr); }).join();
    }
};

// The leak checker judges the second event.
TEST(PlayerSupport, DataPassesToTheCallbackOrIsFreed)
{
    Host host;
    host.sink.SetOnEventCallbackEx(reinterpret_cast<void*>(Host::OnEvent), &host);
    // The value does not fit into 32 bits, which shows that it arrives whole.
    host.sink.OnEvent(EVENT_MRS_URL, 1, 5000000000, MakeHostText("first"));
    // The first event removed the callback, so the sink itself has to free this text.
    host.sink.OnEvent(EVENT_MRS_URL, 2, 0, MakeHostText("second"));
    EXPECT_EQ(host.heard, "9 1 5000000000 first");
}

TEST(PlayerSupport, ADrmErrorAnswersWhatItsCallbackDoes)
{
    CPlayerSupport sink;
    // Without a callback the answer is 0.
    EXPECT_EQ(sink.OnDRMError(3), 0);

    // The sink gets only the address, so the variable has to outlive the calls.
    int factor = 2;
    const CPlayerSupport::DrmErrorCallback callback = [](int code, void* user) {
        return code * *static_cast<int*>(user);
    };
    sink.SetOnDRMErrorCallbackEx(reinterpret_cast<void*>(callback), &factor);
    EXPECT_EQ(sink.OnDRMError(3), 6);
}

}  // namespace
