// What the client does with a transfer that it has started: watch, pause, resume, cancel and end it.
#include <algorithm>
#include <utility>

#include "net/DashCurl.h"
#include "util/DashCodes.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr unsigned kEndPollMs = 3;
constexpr unsigned kResetPauseMs = 20;

// Null, after a log line, for a null slot. Some operations indent that line.
TransferSlot* ToSlot(UnitObject* unit, const char* indent = "")
{
    if (!unit) DASH_LOG("%sDashcommon::Unit == NULL ERROR", indent);
    return static_cast<TransferSlot*>(unit);
}

void Remove(std::deque<TransferSlot*>& queue, const TransferSlot& unit)
{
    queue.erase(std::remove(queue.begin(), queue.end(), &unit), queue.end());
}

}  // namespace

int Curl::EndDownload(UnitObject*& unit)
{
    DASH_LOG("Curl::EndDownload() starts. unit p[%p]", unit);
    TransferSlot* slot = ToSlot(unit);
    if (!slot) return kErrFail;

    const Guard guard(m_lock);
    int code = kErrNone;
    if (!std::exchange(slot->ended, true)) {
        while (MustAwait(*slot)) {
            m_lock.Unlock();
            has_sleep_ms(kEndPollMs);
            m_lock.Lock();
        }
        code = Release(*slot);
    }
    DASH_LOG("Curl::EndDownload");
    return code;
}

int Curl::EndDownload_unlock(TransferSlot& unit)
{
    DASH_LOG("Curl::EndDownload()");
    const int code = std::exchange(unit.ended, true) ? kErrNone : Release(unit);
    DASH_LOG("Curl::EndDownload");
    return code;
}

bool Curl::MustAwait(const TransferSlot& unit) const
{
    return unit.IsInFlight() && unit.code == kErrNone && !m_resetting && !m_quit;
}

// Frees the slot in whatever state it is, leaving no trace for its next user to find, and answers its code.
int Curl::Release(TransferSlot& unit)
{
    if (!unit.completed && unit.code == kErrNone) unit.code = kErrAborted;
    Detach(unit);
    Remove(m_finished, unit);
    Remove(m_completed, unit);
    unit.pauseBuffer = {};
    unit.busy = false;
    unit.completed = false;
    return unit.code;
}

bool Curl::Cancel(UnitObject* unit)
{
    TransferSlot* slot = ToSlot(unit);
    if (!slot) return false;
    const Guard guard(m_lock);
    return Cancel_unlock(*slot);
}

bool Curl::Fail(UnitObject* unit, int code)
{
    const Guard guard(m_lock);
    if (!Cancel(unit)) return false;
    unit->code = code;
    return true;
}

bool Curl::Cancel_unlock(TransferSlot& unit)
{
    DASH_LOG("Curl::Cancel_unlock %p", unit.Address());
    Resume_unlock(unit);
    const bool first = !std::exchange(unit.interrupt, true);
    if (first && unit.completed) unit.code = kErrAborted;
    m_doorbell.Ring();
    DASH_LOG("Curl::Cancel_unlock");
    return first;
}

void Curl::LimitBody(UnitObject* unit, uint64_t maxBytes)
{
    TransferSlot* slot = ToSlot(unit);
    if (!slot) return;
    const Guard guard(m_lock);
    slot->allowance = maxBytes;
}

bool Curl::Pause(UnitObject* unit)
{
    TransferSlot* slot = ToSlot(unit, " ");
    if (!slot) return false;

    const Guard guard(m_lock);
    if (!slot->pause && slot->busy) {
        DASH_LOG("curl pause: %d, %p", slot->slot, slot->user.load());
        slot->pause = true;
        slot->lastRxTime = has_getTime();
    }
    DASH_LOG("Curl::Pause");
    return slot->pause;
}

// True for any slot: this only marks it. libcurl is asked by the transport's own cycle, between two of its calls into
// libcurl, since a continue may hand over held bytes at once and those must reach the client from that thread alone;
// the cycle asks again for as long as it holds the handle, so there is no refusal for this call to report.
bool Curl::Resume(UnitObject* unit)
{
    TransferSlot* slot = ToSlot(unit);
    if (!slot) return false;
    const Guard guard(m_lock);
    Resume_unlock(*slot);
    return true;
}

void Curl::Resume_unlock(TransferSlot& unit)
{
    if (!std::exchange(unit.pause, false)) return;
    DASH_LOG("curl Resume_unlock: %d, %p", unit.slot, unit.user.load());
    unit.resumeTime = unit.lastRxTime = has_getTime();
    unit.nextOffer = {};
    m_doorbell.Ring();
}

bool Curl::IsDownloading(UnitObject* unit)
{
    const TransferSlot* slot = ToSlot(unit);
    const Guard guard(m_lock);
    return slot && slot->busy && !slot->pause;
}

bool Curl::IsPause(UnitObject* unit)
{
    const TransferSlot* slot = ToSlot(unit);
    const Guard guard(m_lock);
    return slot && slot->busy && slot->pause;
}

void* Curl::GetData(UnitObject* unit)
{
    return ToSlot(unit, " ") ? unit->user.load() : nullptr;
}

void* Curl::SetData(UnitObject* unit, void* user)
{
    return ToSlot(unit, " ") ? unit->user.exchange(user) : nullptr;
}

uint64_t Curl::GetPos(UnitObject* unit)
{
    return ToSlot(unit, " ") ? unit->received.load() : 0;
}

uint64_t Curl::GetSize(UnitObject* unit)
{
    return ToSlot(unit, " ") ? unit->total.load() : 0;
}

void Curl::Reset()
{
    DASH_LOG("Curl::Reset() starts");
    // Before the lock, so that a start that is already waiting for it is refused.
    ++m_requestKey;
    if (!m_resetting.exchange(true)) {
        DASH_LOG("Reset");
        if (DiscardAll()) has_sleep_ms(kResetPauseMs);
        m_resetting = false;
        DASH_LOG("Reset");
    }
    DASH_LOG("The end of Curl::Reset");
}

// True when any slot is still busy. The queue is emptied here, since whatever enters it later began after the reset.
bool Curl::DiscardAll()
{
    const Guard guard(m_lock);
    for (TransferSlot& unit : m_units) {
        if (!unit.busy) continue;
        unit.discard = true;
        Cancel_unlock(unit);
    }
    for (TransferSlot* unit : std::exchange(m_completed, {})) EndDownload_unlock(*unit);
    // Or a seek after "retries spent" would end at its first failure, without a look at another BaseURL.
    m_retryCount = {};
    return !IsIdle();
}

void Curl::StripAcceleratorPattern(std::string& url)
{
    if (!StartsWith(url, accelerator_pattern_str)) return;
    url.erase(0, accelerator_pattern_str.size());
    DASH_LOG("strip off HTTP accelerator prefix");
}

}  // namespace Dashcommon
