// The transport: up to 20 transfers over one libcurl multi handle, driven by a thread of its own.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "net/CookieJar.h"
#include "net/CurlHandles.h"
#include "net/ICurl.h"
#include "net/TransferSlot.h"
#include "net/TransportLock.h"
#include "util/DashThread.h"

namespace Dashcommon {

inline constexpr unsigned max_concurrent_download = 20;
inline constexpr unsigned max_stateful_host = 10;
inline constexpr std::string_view accelerator_pattern_str = "http://127.0.0.1:54321/proxy?url=";

// The body callback never refuses bytes: it parks what the client cannot take and holds the handle, so that libcurl
// keeps at most the rest of one read. Pause, Resume and Cancel only mark the slot; the cycle, between two calls into
// libcurl, offers the parked bytes and holds or releases the handle. So nothing waits inside a callback, and bytes
// reach the client from the cycle's thread alone.
class Curl final : public ICurl {
public:
    Curl(curl_thread_option option, int periodUs);
    ~Curl() override;

    void Init(ICurlCB* callback, IBandwidthPredictor* predictor, dashengine::DashSettingMgr* settings) override;
    bool StartLoop() override;
    void Quit() override;
    void Reset() override;

    int BeginDownload(unsigned key, const std::string& url, bool conditional, UnitObject*& unit, bool noBandwidthSample,
                      void* user, bool timing, bool head, bool report, bool timeout30) override;
    int BeginDownload2(unsigned key, const std::string& url, const std::string& range, bool conditional,
                       UnitObject*& unit, bool noBandwidthSample, void* user, bool timing, bool head, bool debug,
                       const std::string& debugTag) override;
    int BeginDownload3(int urlRecord, UnitObject*& unit, bool noBandwidthSample, void* user) override;
    int EndDownload(UnitObject*& unit) override;

    bool Cancel(UnitObject* unit) override;
    bool Fail(UnitObject* unit, int code) override;
    void LimitBody(UnitObject* unit, uint64_t maxBytes) override;
    bool Pause(UnitObject* unit) override;
    bool Resume(UnitObject* unit) override;
    bool IsDownloading(UnitObject* unit) override;
    bool IsPause(UnitObject* unit) override;
    bool RunOnce() override;

    void* GetData(UnitObject* unit) override;
    void* SetData(UnitObject* unit, void* user) override;
    bool IsIdle() override;
    bool HasFreeSlot() override;
    unsigned GetRequestKey() override { return m_requestKey; }
    uint64_t GetPos(UnitObject* unit) override;
    uint64_t GetSize(UnitObject* unit);
    UnitObject* GetCompleted(int& code, long& serverDate) override;

    void SetCookie(const std::string& cookie) override { SetText(m_cookie, cookie); }
    void SetCookiePath(const std::string& suffix) override;
    void SetUserAgent(const std::string& userAgent) override { SetText(m_userAgent, userAgent); }
    void SetProxy(const std::string& proxy) override { SetText(m_proxy, proxy); }
    void SetCertificatepath(const std::string& directory) override { SetText(m_Certificatepath, directory); }
    void SetCertificateInfo(const std::string& file) override { SetText(m_CertificateInfo, file); }
    void SetOpenedUrl(const std::string& url) override { SetText(m_openedUrl, url); }
    void StripAcceleratorPattern(std::string& url) override;

    void LockMutItem() override { m_lock.Lock(); }
    void UnlockMutItem() override { m_lock.Unlock(); }

    std::string get_dest_ip() override { return GetText(m_destIp); }
    std::string get_host_ip() override { return GetText(m_hostIp); }
    std::string get_user_agent() override { return GetText(m_userAgent); }
    std::string get_cookie() override { return GetText(m_cookie); }
    std::string get_cookie_path() override { return GetText(m_cookiePath); }
    std::string get_proxy() override { return GetText(m_proxy); }

private:
    using Guard = LockGuard<TransportLock>;

    static constexpr char kCookiePath[] = "/tmp/ZGFzaF9jb29raWVzCg";
    static constexpr unsigned kUrlRecords = 2 * max_concurrent_download;
    static constexpr unsigned kCountedIds = 50;
    static constexpr std::chrono::milliseconds kOfferInterval{3};

    // The private operations expect the lock to be held, but for Loop, Pace, DiscardAll, SetText and GetText.

    // DashCurl.cpp: the thread and the cycle.
    static bool Loop(void* transport);
    void Pace(int64_t cycleStartMs);
    void ReleaseHandles();
    bool CurlProcess();
    bool Work();
    bool HasFinishedTransfer(int running) const;
    bool IsAtRest() const;
    int WaitBudgetMs() const;
    void UpdateHold(TransferSlot& unit);
    void TakeFinished(const CurlMsg& message);
    bool CompleteOne();
    void Detach(TransferSlot& unit);
    void RenewEasy(TransferSlot& unit);

    // DashCurlStart.cpp
    bool IsStale(unsigned key) const;
    int BeginDownloadImpl(const TransferRequest& request, UnitObject*& unit);
    bool MayFetch(const TransferRequest& request) const;
    int HostIndex(const std::string& url);
    TransferSlot* ChooseSlot(int hostIndex);
    unsigned ChooseSharedRecord(const std::string& url) const;
    void FillUrlRecord(TransferSlot& unit, const TransferRequest& request);
    void PrepareSlot(TransferSlot& unit, const TransferRequest& request);

    // DashCurlControl.cpp
    bool MustAwait(const TransferSlot& unit) const;
    int Release(TransferSlot& unit);
    int EndDownload_unlock(TransferSlot& unit);
    bool Cancel_unlock(TransferSlot& unit);
    void Resume_unlock(TransferSlot& unit);
    bool DiscardAll();

    // DashCurlOptions.cpp
    bool ReqBody(TransferSlot& unit);
    bool SetBodyEasyDownloadOPT(TransferSlot& unit);
    bool SetHeaderDownloadOPT(TransferSlot& unit);
    void SetCommonOptions(TransferSlot& unit, const char* defaultUserAgent);
    void SetPeerOptions(TransferSlot& unit);
    bool Attach(TransferSlot& unit);
    void SuspendTimeouts(TransferSlot& unit);
    void RestoreTimeouts(TransferSlot& unit);
    unsigned GetMaxConnectionTimeout();
    bool IsDebugConfigured();
    void SetText(std::string& field, const std::string& text);
    std::string GetText(const std::string& field);

    // DashCurlCallbacks.cpp
    static size_t EasyDownloadCB(char* data, size_t size, size_t count, void* slot);
    static size_t HeaderCB(char* line, size_t size, size_t count, void* slot);
    static int ProgressCB(void* slot, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    bool IsLive(const TransferSlot& unit) const { return !m_quit && unit.busy; }
    bool OnBodyDownload(TransferSlot& unit, std::string_view piece);
    void OnHeaderDownload(TransferSlot& unit, std::string_view line);
    void ReadServerDate(TransferSlot& unit, std::string_view line);
    void ProcessGetInfo(TransferSlot& unit);
    void ReportThroughput(TransferSlot& unit, size_t size);
    void CallTransfer(TransferSlot& unit, std::string_view piece);
    bool Offer(TransferSlot& unit, std::string_view piece);
    void OfferParked(TransferSlot& unit);

    // DashCurlResult.cpp
    int ResultIf(TransferSlot& unit);
    void ResultIfUnitCode(TransferSlot& unit, int code, int httpStatus);
    void ReportRedirect(TransferSlot& unit);

    const curl_thread_option m_threadOption;
    const int m_period;  // microseconds
    ICurlCB* m_callback = nullptr;
    IBandwidthPredictor* m_predictor = nullptr;
    dashengine::DashSettingMgr* m_settings = nullptr;

    // In this order, because an easy handle needs the factory, the multi handle and the cookies until it is gone.
    const std::unique_ptr<ICurlFactory> m_factory;
    const std::unique_ptr<ICurlMulti, CurlRelease> m_multi;
    CookieJar m_cookies;
    std::array<TransferSlot, max_concurrent_download> m_units;

    TransportLock m_lock;
    Doorbell m_doorbell;
    Thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_resetting{false};
    std::atomic<int> m_restMs{0};  // how long the last cycle left nothing to do, unless the client calls
    std::atomic<bool> m_mayHaveCompleted{false};
    std::atomic<unsigned> m_requestKey{0};
    bool m_bytesArrived = false;

    std::deque<TransferSlot*> m_finished;   // done in libcurl; some still owe the client bytes
    std::deque<TransferSlot*> m_completed;  // waiting for GetCompleted
    // One for each slot, then those that conditional requests share by URL.
    std::array<urlInfo_t, kUrlRecords> m_urlInfos;
    std::array<std::string, max_stateful_host> m_hosts;  // entry 0 stays empty, for the hosts that find no other
    std::array<unsigned, kCountedIds> m_retryCount{};

    std::string m_cookie;
    std::string m_cookiePath = kCookiePath;
    std::string m_userAgent;
    std::string m_Certificatepath;
    std::string m_CertificateInfo;
    std::string m_proxy;
    std::string m_openedUrl;
    std::string m_destIp;
    std::string m_hostIp;
};

}  // namespace Dashcommon
