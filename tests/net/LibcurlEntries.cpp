// This program's definitions of these libcurl functions take the place of the library's, count, and pass the call on.
// A call that libcurl makes of another on the same thread counts once. curl_multi_wakeup is left out: it is the one
// call that libcurl allows from any thread at any time.
#include "LibcurlEntries.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>

namespace nettest {
namespace {

std::atomic<int> g_inside{0};
std::atomic<int> g_most{0};
std::atomic<int> g_pauses{0};
std::atomic<int> g_continuesToRefuse{0};
thread_local int t_depth = 0;

class Inside {
public:
    Inside()
    {
        if (t_depth++ != 0) return;
        const int now = ++g_inside;
        for (int most = g_most; now > most && !g_most.compare_exchange_weak(most, now);) continue;
    }
    ~Inside()
    {
        if (--t_depth == 0) --g_inside;
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

// Keyed by our own definition, since several of the functions share one type.
template <auto Self>
decltype(Self) Library(const char* name)
{
    static const auto function = reinterpret_cast<decltype(Self)>(dlsym(RTLD_NEXT, name));
    return function;
}

}  // namespace

LibcurlEntries::LibcurlEntries()
{
    g_most = g_inside.load();
}

int LibcurlEntries::MostThreadsAtOnce()
{
    return g_most;
}

int LibcurlEntries::Pauses()
{
    return g_pauses;
}

void LibcurlEntries::RefuseContinues(int count)
{
    g_continuesToRefuse = count;
}

}  // namespace nettest

using nettest::Inside;
using nettest::Library;

extern "C" {

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    const Inside inside;
    return Library<&curl_multi_perform>("curl_multi_perform")(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready)
{
    const Inside inside;
    return Library<&curl_multi_poll>("curl_multi_poll")(multi, extra, count, timeoutMs, ready);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy)
{
    const Inside inside;
    return Library<&curl_multi_add_handle>("curl_multi_add_handle")(multi, easy);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy)
{
    const Inside inside;
    return Library<&curl_multi_remove_handle>("curl_multi_remove_handle")(multi, easy);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* inQueue)
{
    const Inside inside;
    return Library<&curl_multi_info_read>("curl_multi_info_read")(multi, inQueue);
}

CURLcode curl_easy_pause(CURL* easy, int bits)
{
    const Inside inside;
    if (bits == CURLPAUSE_ALL) ++nettest::g_pauses;
    if (bits == CURLPAUSE_CONT && nettest::g_continuesToRefuse.fetch_sub(1) > 0) return CURLE_BAD_FUNCTION_ARGUMENT;
    return Library<&curl_easy_pause>("curl_easy_pause")(easy, bits);
}

void curl_easy_reset(CURL* easy)
{
    const Inside inside;
    Library<&curl_easy_reset>("curl_easy_reset")(easy);
}

}  // extern "C"
