// A name server that does not answer. This program's own getaddrinfo stands between libcurl and the system's.
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>

#include "TransportFixture.h"

namespace nettest {
namespace {

constexpr std::string_view kUnansweredName = "unanswered.invalid";

std::atomic<int> g_waitingLookups{0};
std::atomic<bool> g_giveUp{false};

using SlowLookup = TransportFixture;

TEST_F(SlowLookup, HoldsUpNeitherACancelNorOtherTransfersNorQuit)
{
    g_giveUp = false;
    origin.Serve("/a", "body");
    const std::string url = "http://" + std::string(kUnansweredName) + "/";
    UnitObject* cancelled = Start(url);
    Start(url);
    ASSERT_TRUE(WaitUntil([] { return g_waitingLookups == 2; }));

    curl->Cancel(cancelled);
    EXPECT_EQ(Finish().rawCode, kErrAborted);
    EXPECT_EQ(Fetch(origin.Url("/a")).body, "body");
    Restart();
    EXPECT_EQ(g_waitingLookups, 2);

    g_giveUp = true;
    EXPECT_TRUE(WaitUntil([] { return g_waitingLookups == 0; }));
}

}  // namespace
}  // namespace nettest

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* name, const char* service,
                                                                  const addrinfo* hints, addrinfo** result)
{
    using namespace nettest;
    if (!name || name != kUnansweredName)
        return reinterpret_cast<decltype(&getaddrinfo)>(dlsym(RTLD_NEXT, "getaddrinfo"))(name, service, hints, result);

    ++g_waitingLookups;
    const bool told = WaitUntil([] { return g_giveUp.load(); });
    --g_waitingLookups;
    return told ? EAI_NONAME : EAI_AGAIN;
}
