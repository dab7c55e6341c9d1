#include "engine/InstanceList.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "util/DashLog.h"

namespace dashengine {
namespace {

using Instances = std::vector<std::unique_ptr<DashStrCtl>>;

struct InstanceList {
    Instances::iterator Find(int id)
    {
        return std::find_if(filed.begin(), filed.end(), [id](const auto& instance) { return instance->id == id; });
    }

    std::mutex lock;
    std::condition_variable callLeft;
    Instances filed;
    Instances forgotten;
};

// Never destroyed: a host may exit with engines open, and those must not be torn down under their own threads.
InstanceList& TheList()
{
    static auto* const list = new InstanceList;
    return *list;
}

// Older releases of libcurl do not guard their global state.
std::mutex g_curlGlobalLock;

}  // namespace

CurlGlobal::CurlGlobal()
{
    const std::lock_guard guard(g_curlGlobalLock);
    m_failed = curl_global_init(CURL_GLOBAL_ALL) == CURLE_FAILED_INIT;
}

CurlGlobal::~CurlGlobal()
{
    const std::lock_guard guard(g_curlGlobalLock);
    if (!m_failed) curl_global_cleanup();
}

void DashAddStrCtl(std::unique_ptr<DashStrCtl> instance)
{
    DASH_LOG("DashAddStrCtl");
    InstanceList& list = TheList();
    const std::lock_guard guard(list.lock);
    list.filed.push_back(std::move(instance));
}

std::unique_ptr<DashStrCtl> DashDeleteById(int id)
{
    DASH_LOG("DashDeleteById");
    InstanceList& list = TheList();
    std::unique_lock guard(list.lock);
    const auto found = list.Find(id);
    if (found == list.filed.end()) return nullptr;

    std::unique_ptr<DashStrCtl> instance = std::move(*found);
    list.filed.erase(found);
    instance->closing = true;
    list.callLeft.wait(guard, [&] { return instance->calls == 0; });
    return instance;
}

void ForgetInstances()
{
    InstanceList& list = TheList();
    const std::lock_guard guard(list.lock);
    list.forgotten.insert(list.forgotten.end(), std::make_move_iterator(list.filed.begin()),
                          std::make_move_iterator(list.filed.end()));
    list.filed.clear();
}

InstanceCall DashFindStrCtl(int id)
{
    InstanceList& list = TheList();
    const std::lock_guard guard(list.lock);
    const auto found = list.Find(id);
    if (found == list.filed.end()) return nullptr;
    ++(*found)->calls;
    return InstanceCall(found->get());
}

void CallLeaver::operator()(DashStrCtl* instance) const
{
    if (nudges && instance->engine) instance->engine->Nudge();
    InstanceList& list = TheList();
    const std::lock_guard guard(list.lock);
    if (--instance->calls == 0 && instance->closing) list.callLeft.notify_all();
}

}  // namespace dashengine
