// The engines of the process, by the ids that the host gave them.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>

#include "engine/CDashEngine.h"

namespace dashengine {

// Holds libcurl's global state for as long as it lives. Several may overlap.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    bool Failed() const { return m_failed; }

private:
    bool m_failed;
};

struct DashStrCtl {
    int id = 0;
    CurlGlobal curl;
    CDashEngine::Ptr engine;
    std::atomic<bool> closing{false};  // asks a call that waits inside the engine to give up
    int calls = 0;                     // inside the engine now; guarded by the list's lock
};

// An id may be filed twice, and then names the older engine. Throws without memory.
void DashAddStrCtl(std::unique_ptr<DashStrCtl> instance);

// Takes the id out of the list and waits until no call is inside its engine. Null for an unknown id.
std::unique_ptr<DashStrCtl> DashDeleteById(int id);

// Empties the list and leaves the engines running.
void ForgetInstances();

// Leaving, a call nudges the engine thread: it may have given it something to do. A question does not, and a pull
// nudges it itself, only where the engine waits for one.
struct CallLeaver {
    void operator()(DashStrCtl* instance) const;
    bool nudges = true;
};

// Keeps an engine from being closed under one call. Null for an unknown id.
using InstanceCall = std::unique_ptr<DashStrCtl, CallLeaver>;
InstanceCall DashFindStrCtl(int id);

// The frame of an exported function, which lets no exception out.
template <typename Action>
int WithoutThrowing(Action action)
{
    try {
        return action();
    } catch (...) {
        return DASH_ERROR;
    }
}

// The same, and looks the id up. `action` answers a result code, or a bool for DASH_OK and DASH_ERROR.
template <typename Action>
int WithInstance(int id, Action action, bool nudges = true)
{
    return WithoutThrowing([&]() -> int {
        InstanceCall instance = DashFindStrCtl(id);
        if (!instance) return DASH_ERROR;
        instance.get_deleter().nudges = nudges;
        const auto result = action(*instance);
        if constexpr (std::is_same_v<decltype(result), const bool>) {
            return result ? DASH_OK : DASH_ERROR;
        } else {
            return result;
        }
    });
}

template <typename Action>
int WithEngine(int id, Action action, bool nudges = true)
{
    return WithInstance(
        id, [&](DashStrCtl& instance) { return action(*instance.engine); }, nudges);
}

// A question gives the engine thread nothing to do, so it leaves it at rest: a host may ask at its frame rate.
template <typename Action>
int QueryEngine(int id, Action action)
{
    return WithEngine(id, action, /*nudges=*/false);
}

template <typename Action>
int QueryInstance(int id, Action action)
{
    return WithInstance(id, action, /*nudges=*/false);
}

}  // namespace dashengine
