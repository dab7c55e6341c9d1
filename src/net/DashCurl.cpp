// The transport's life, its thread, and the cycle that drives libcurl.
#include "net/DashCurl.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"

namespace Dashcommon {
namespace {

constexpr std::chrono::milliseconds kMaxWait{300};
constexpr unsigned kCyclePauseUs = 1000;
// libcurl reads one buffer per call, or one record with TLS. At one call per cycle that would cap the throughput.
constexpr int kMaxReadsInARow = 16;

void KeepAddress(const char* reported, std::string& ofSlot, std::string& ofTransport)
{
    ofSlot = reported ? reported : "";
    if (ofSlot.size() > 1) ofTransport = ofSlot;
}

}  // namespace

std::unique_ptr<ICurl> CreateCurl(curl_thread_option option, int periodUs)
{
    return std::make_unique<Curl>(option, periodUs);
}

Curl::Curl(curl_thread_option option, int periodUs)
    : m_threadOption(option),
      m_period(periodUs),
      m_factory(std::make_unique<ConcreateCurlFactory<CurlEasy, CurlMulti>>()),
      m_multi(m_factory->CreateCurlMulti(), CurlRelease{m_factory.get()}),
      m_lock(*m_multi)
{
    DASH_LOG("Constructor starts");
    for (unsigned i = 0; i < m_units.size(); ++i) {
        m_units[i].owner = this;
        m_units[i].slot = i;
        RenewEasy(m_units[i]);
    }
}

Curl::~Curl()
{
    DASH_LOG("Destructor starts");
    if (!m_quit) Quit();
    DASH_LOG("End of destructor");
}

void Curl::Init(ICurlCB* callback, IBandwidthPredictor* predictor, dashengine::DashSettingMgr* settings)
{
    const Guard guard(m_lock);
    m_callback = callback;
    m_predictor = predictor;
    m_settings = settings;
}

bool Curl::StartLoop()
{
    m_quit = false;
    return m_thread.Create(Loop, this);
}

void Curl::Quit()
{
    DASH_LOG("Quit() starts");
    m_quit = true;
    m_multi->Wakeup();
    m_doorbell.Ring();
    m_thread.Join();

    const Guard guard(m_lock);
    ReleaseHandles();
    m_cookies.Save();
    DASH_LOG("The end of Curl::Quit()");
}

void Curl::ReleaseHandles()
{
    m_finished.clear();
    for (TransferSlot& unit : m_units) {
        Detach(unit);
        unit.easy.reset();
        unit.busy = false;
    }
}

void Curl::RenewEasy(TransferSlot& unit)
{
    unit.easy = {m_factory->CreateCurlEasy(), CurlRelease{m_factory.get()}};
}

void Curl::Detach(TransferSlot& unit)
{
    if (std::exchange(unit.attached, false)) m_multi->RemoveHandle(*unit.easy);
}

bool Curl::Loop(void* transport)
{
    Curl& self = *static_cast<Curl*>(transport);
    const int64_t startMs = has_getTime();
    try {
        self.RunOnce();
    } catch (const std::exception& error) {
        DASH_LOG("transfer cycle failed: %s", error.what());
    }
    self.Pace(startMs);
    return !self.m_quit;
}

void Curl::Pace(int64_t cycleStartMs)
{
    if (m_threadOption == curl_thread_option::FixedPeriod) {
        const int64_t elapsedUs = std::max<int64_t>(has_getTime() - cycleStartMs, 0) * kUsPerMs;
        if (elapsedUs < m_period) has_sleep_us(static_cast<unsigned>(m_period - elapsedUs));
        // The lock is not fair, so without a pause a waiting thread might never get it.
        if (m_lock.IsWanted()) has_sleep_us(kCyclePauseUs);
    } else if (m_restMs == 0) {
        has_sleep_us(kCyclePauseUs);
    }
    if (m_restMs != 0) m_doorbell.Wait(std::chrono::milliseconds(m_restMs));
}

bool Curl::RunOnce()
{
    const Guard guard(m_lock);
    const bool collected = CurlProcess();
    m_restMs = IsAtRest() ? WaitBudgetMs() : 0;
    return collected;
}

bool Curl::IsAtRest() const
{
    return std::all_of(m_units.begin(), m_units.end(), std::mem_fn(&TransferSlot::IsAtRest));
}

bool Curl::CurlProcess()
{
    for (TransferSlot& unit : m_units) OfferParked(unit);
    if (Work() && !IsAtRest() && m_multi->Poll(WaitBudgetMs())) Work();

    int inQueue = 0;
    CurlMsg message;
    if (m_multi->InfoRead(inQueue, message)) TakeFinished(message);
    return CompleteOne();
}

// Lets libcurl run for as long as bytes keep coming. True when all that is left to do is to wait for the network.
bool Curl::Work()
{
    int running = 0;
    int reads = 0;
    do {
        for (TransferSlot& unit : m_units) UpdateHold(unit);
        m_bytesArrived = false;
        while (m_multi->Perform(running)) continue;
        if (m_lock.IsWanted() || m_quit || HasFinishedTransfer(running)) return false;
    } while (m_bytesArrived && ++reads < kMaxReadsInARow);
    return running > 0 && !m_bytesArrived;
}

bool Curl::HasFinishedTransfer(int running) const
{
    return running < std::count_if(m_units.begin(), m_units.end(), std::mem_fn(&TransferSlot::attached)) ||
           !std::all_of(m_finished.begin(), m_finished.end(), std::mem_fn(&TransferSlot::OwesBytes));
}

int Curl::WaitBudgetMs() const
{
    const bool offerDue = std::any_of(m_units.begin(), m_units.end(),
                                      [](const TransferSlot& unit) { return unit.OwesBytes() && !unit.pause; });
    return static_cast<int>((offerDue ? kOfferInterval : kMaxWait).count());
}

void Curl::UpdateHold(TransferSlot& unit)
{
    if (!unit.attached) return;

    if (unit.MustBeHeld()) {
        if (!std::exchange(unit.held, true)) SuspendTimeouts(unit);
        unit.continueRefused = false;
        // Asked every time: libcurl refuses before it has a connection, and forgets when it follows a redirect.
        if (!unit.easy->Pause() && unit.OwesBytes()) {
            DASH_LOG("ERROR!! curl_easy_pause failed, %d", unit.easy->GetLastError());
        }
    } else if (unit.held || unit.continueRefused) {
        // The pipeline no longer holds the transfer, so its time-outs count again even while libcurl refuses to go
        // on: a handle that refuses for good ends on its time-out. The continue is asked for again each cycle.
        const bool resumed = unit.easy->Resume();
        if (std::exchange(unit.held, false)) RestoreTimeouts(unit);
        if (!resumed && !unit.continueRefused) {
            DASH_LOG("ERROR!! curl_easy_pause continue failed, %d", unit.easy->GetLastError());
        }
        unit.continueRefused = !resumed;
    }
}

void Curl::TakeFinished(const CurlMsg& message)
{
    if (message.result == CURLE_ABORTED_BY_CALLBACK) DASH_LOG("!!!!!!!!!curl process is aborted by callback!!!!!!!");
    if (!message.unit) return;

    TransferSlot& unit = static_cast<TransferSlot&>(*message.unit);
    KeepAddress(message.primaryIp, unit.primaryIp, m_destIp);
    KeepAddress(message.localIp, unit.localIp, m_hostIp);
    unit.result = unit.discard ? CURLE_ABORTED_BY_CALLBACK : message.result;
    if (unit.stopped && unit.result == CURLE_OK) unit.result = CURLE_WRITE_ERROR;
    if (unit.result != CURLE_OK) DASH_LOG("errorbuf : %s", MaskSecrets(unit.errorBuffer).c_str());
    DASH_LOG("CURLMSG_DONE unit : %p unit->user: %zu result : %d  http_status : %ld", unit.Address(), unit.Id(),
             unit.result, static_cast<long>(unit.response.status));

    Detach(unit);
    m_finished.push_back(&unit);
    if (unit.setsCookies) m_cookies.Save();
}

// A transfer that libcurl has finished, well or badly, completes once the client has taken all that arrived.
bool Curl::CompleteOne()
{
    const auto next = std::find_if_not(m_finished.begin(), m_finished.end(), std::mem_fn(&TransferSlot::OwesBytes));
    if (next == m_finished.end()) return false;
    TransferSlot& unit = **next;
    m_finished.erase(next);

    unit.pauseBuffer = {};
    ResultIf(unit);
    unit.completed = true;
    if (unit.discard) {
        EndDownload_unlock(unit);
    } else if (!unit.ended) {
        m_completed.push_back(&unit);
        m_mayHaveCompleted = true;
        if (m_callback) m_callback->OnCompletionQueued();
    }
    return true;
}

UnitObject* Curl::GetCompleted(int& code, long& serverDate)
{
    // The client asks in every pass, and taking the lock would end the cycle's wait each time.
    if (!m_mayHaveCompleted) return nullptr;
    const Guard guard(m_lock);
    m_mayHaveCompleted = m_completed.size() > 1;
    if (m_completed.empty()) return nullptr;

    TransferSlot* unit = m_completed.front();
    m_completed.pop_front();
    code = unit->code;
    serverDate = m_urlInfos[unit->urlIndex].serverDate;
    return unit;
}

bool Curl::IsIdle()
{
    const Guard guard(m_lock);
    return std::none_of(m_units.begin(), m_units.end(), std::mem_fn(&TransferSlot::busy));
}

}  // namespace Dashcommon
