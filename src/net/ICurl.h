// The HTTP transport and the callbacks of its one client.
//
// The client is handed every body byte it asked for once and in order, through any mix of refusals, pauses and
// resumes, before the slot is reported complete. `GetPos` is the number of bytes it took, so a retry resumes there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/UnitObject.h"

namespace dashengine {
class DashSettingMgr;
}

namespace Dashcommon {

class IBandwidthPredictor;

// Every callback runs under the transport's lock and must return quickly. It may call the transport, but not a start,
// EndDownload, RunOnce, Reset or Quit.
class ICurlCB {
public:
    virtual ~ICurlCB() = default;

    // On the starting thread, before the request goes out. The result is ignored.
    virtual int OnPrepare(UnitObject* unit) = 0;

    // At most 16 KiB of body, on the transport thread; `code` is always 0. Answer 0 to take all the bytes. Any other
    // answer takes none, and the same bytes are offered again about every 3 ms while the transfer is not paused.
    virtual int OnTransfer(UnitObject* unit, int code, const unsigned char* data, unsigned size) = 0;

    // A redirected transfer is completing with status 200; `url` is where its body finally came from.
    virtual void OnRedirect(UnitObject* unit, const std::string& url) = 0;

    // The Date header of a timing request, in seconds since the epoch.
    virtual void onTiming(long long serverDate) = 0;

    // On the transport thread: GetCompleted has a transfer to give.
    virtual void OnCompletionQueued() {}
};

// Every operation may be called from any thread.
class ICurl {
public:
    virtual ~ICurl() = default;

    // All three are borrowed and must outlive Quit. The predictor may be null; so may the callback, and then every
    // body byte is dropped, though GetPos counts it as received.
    virtual void Init(ICurlCB* callback, IBandwidthPredictor* predictor, dashengine::DashSettingMgr* settings) = 0;
    virtual bool StartLoop() = 0;
    virtual void Quit() = 0;

    // Raises the request key, cancels every transfer and takes back every slot that GetCompleted has not handed out.
    // None of them is reported, and failures are counted afresh. Call it without holding the transport's lock.
    virtual void Reset() = 0;

    // A start answers 0 and sets `unit`, or else leaves `unit` alone and answers -13 for an empty URL and -1 for a
    // stale key, a scheme other than http and https, a malformed range, no free slot or a transport that is quitting.
    //
    // A range is "first-last" or "first-"; BeginDownload finds it glued in front of the URL. Only the bytes of the
    // range reach the client, also from a server that ignores it (`httpStatus` is then 200). A range that begins at or
    // beyond the end of the resource ends with status 416 from any server.
    //
    //   conditional        may send If-Modified-Since with the time that an earlier response for the URL gave
    //   noBandwidthSample  the predictor is not told of the bytes
    //   user               the download id; ids below 50 count their own failures in `retry`
    //   timing             the Date header goes to onTiming
    //   head               headers only
    //   report             a failure with an HTTP status ends with code 6
    //   timeout30          30 seconds in place of "maxConnectionTimeout"
    //   debug              captures the headers, and takes the body of an error status as a success
    virtual int BeginDownload(unsigned key, const std::string& url, bool conditional, UnitObject*& unit,
                              bool noBandwidthSample, void* user, bool timing, bool head, bool report,
                              bool timeout30) = 0;
    virtual int BeginDownload2(unsigned key, const std::string& url, const std::string& range, bool conditional,
                               UnitObject*& unit, bool noBandwidthSample, void* user, bool timing, bool head,
                               bool debug, const std::string& debugTag) = 0;
    // Requests the URL and range of a URL record (0 to 39) again.
    virtual int BeginDownload3(int urlRecord, UnitObject*& unit, bool noBandwidthSample, void* user) = 0;

    // Gives the slot back and answers its code; 0 when it was ended before. It waits for a transfer that still runs,
    // which the caller must not do while holding the transport's lock.
    virtual int EndDownload(UnitObject*& unit) = 0;

    // No further byte is delivered, and the slot completes with -12 (-20 when no response had come yet). True for the
    // call that cancelled it.
    virtual bool Cancel(UnitObject* unit) = 0;
    // As Cancel, but a running transfer completes with `code`, a negative engine error code.
    virtual bool Fail(UnitObject* unit, int code) = 0;

    // A body that would bring the client more than `maxBytes` ends there, as a body that the server cut would. Set it
    // under CurlItemLock together with the start, before the first byte can come.
    virtual void LimitBody(UnitObject* unit, uint64_t maxBytes) = 0;

    // A paused transfer delivers nothing; one that holds bytes completes only after Resume. Time-outs count only the
    // time in which the transfer was neither paused nor waiting for the client to take bytes. A slot that has
    // completed but is not yet ended can be paused too, which changes nothing but what IsPause answers.
    virtual bool Pause(UnitObject* unit) = 0;
    virtual bool Resume(UnitObject* unit) = 0;
    virtual bool IsDownloading(UnitObject* unit) = 0;  // lent to the client and not paused
    virtual bool IsPause(UnitObject* unit) = 0;

    // One transfer cycle, for a client that does not start the loop. True when a finished transfer was collected.
    virtual bool RunOnce() = 0;

    virtual void* GetData(UnitObject* unit) = 0;
    virtual void* SetData(UnitObject* unit, void* user) = 0;  // answers the previous value
    virtual bool IsIdle() = 0;
    // Tells a start that was refused for now from one that never can begin.
    virtual bool HasFreeSlot() = 0;
    virtual unsigned GetRequestKey() = 0;
    virtual uint64_t GetPos(UnitObject* unit) = 0;

    // The oldest finished transfer, with its code and its server's Date (0 when none); null when there is none.
    virtual UnitObject* GetCompleted(int& code, long& serverDate) = 0;

    // These apply from the next start on.
    virtual void SetCookie(const std::string& cookie) = 0;
    virtual void SetCookiePath(const std::string& suffix) = 0;
    virtual void SetUserAgent(const std::string& userAgent) = 0;
    virtual void SetProxy(const std::string& proxy) = 0;
    virtual void SetCertificatepath(const std::string& directory) = 0;
    virtual void SetCertificateInfo(const std::string& file) = 0;
    // The URL that the host itself opened: the only one that may name a local file.
    virtual void SetOpenedUrl(const std::string& url) = 0;

    virtual void StripAcceleratorPattern(std::string& url) = 0;

    // The transport's recursive lock: no callback runs on another thread while it is held. Prefer CurlItemLock.
    virtual void LockMutItem() = 0;
    virtual void UnlockMutItem() = 0;

    virtual std::string get_dest_ip() = 0;
    virtual std::string get_host_ip() = 0;
    virtual std::string get_user_agent() = 0;
    virtual std::string get_cookie() = 0;
    virtual std::string get_cookie_path() = 0;
    virtual std::string get_proxy() = 0;
};

// Holds the transport's lock, so that a start and the client's record of it come before the first callback.
class CurlItemLock {
public:
    explicit CurlItemLock(ICurl& curl) : m_curl(curl) { m_curl.LockMutItem(); }
    ~CurlItemLock() { m_curl.UnlockMutItem(); }
    CurlItemLock(const CurlItemLock&) = delete;
    CurlItemLock& operator=(const CurlItemLock&) = delete;

private:
    ICurl& m_curl;
};

enum class curl_thread_option {
    PauseAfterCycle = 0,  // 1 ms between cycles
    FixedPeriod = 1,      // a cycle every `periodUs`
};

inline constexpr int kDefaultCurlPeriodUs = 4000;

// Builds a `Curl` without showing libcurl's headers to the caller. Throws when libcurl cannot make its handles.
std::unique_ptr<ICurl> CreateCurl(curl_thread_option option = curl_thread_option::PauseAfterCycle,
                                  int periodUs = kDefaultCurlPeriodUs);

}  // namespace Dashcommon
