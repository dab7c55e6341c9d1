// The libcurl options of a request, and the configuration behind them.
#include <algorithm>
#include <chrono>

#include "net/DashCurl.h"
#include "platform/Platform.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr char kDefaultUserAgent[] = "VelmoraDASH/2.0 (;;;;;)";
constexpr char kDefaultHeaderUserAgent[] = "velmorahas-agent/1.1";
constexpr char kWebSchemes[] = "http,https";
constexpr long kLowSpeedBytesPerSec = 2048;
constexpr long kConnectTimeoutSec = 25;
constexpr long kPausedTimeoutSec = 99999;
constexpr long kVerifyHostName = 2;
constexpr long kMaxRedirects = 30;  // by default libcurl would go round a loop until the time-out, if there is one
// Far fewer system calls than with libcurl's 16 KiB, and still small enough for malloc to reuse.
constexpr long kReceiveBufferBytes = 100 * 1024;

// libcurl keeps its time-outs as an int of milliseconds, and would refuse a longer one.
long TimeoutOption(int64_t seconds)
{
    return static_cast<long>(std::min<int64_t>(seconds, INT32_MAX / kMsPerSecond));
}

long TimeoutMsOption(std::chrono::milliseconds timeout)
{
    return static_cast<long>(std::min<int64_t>(timeout.count(), INT32_MAX));
}

void SetTimeouts(ICurlEasy& easy, int64_t transferSec, int64_t connectSec, long lowSpeedLimit, int64_t lowSpeedSec)
{
    easy.SetOpt(CURLOPT_TIMEOUT, TimeoutOption(transferSec));
    easy.SetOpt(CURLOPT_CONNECTTIMEOUT, TimeoutOption(connectSec));
    easy.SetOpt(CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit);
    easy.SetOpt(CURLOPT_LOW_SPEED_TIME, TimeoutOption(lowSpeedSec));
}

template <typename Function>
void SetCallback(TransferSlot& unit, CURLoption option, Function* function, CURLoption dataOption)
{
    unit.easy->SetOpt(option, reinterpret_cast<const void*>(function));
    unit.easy->SetOpt(dataOption, &unit);
}

}  // namespace

bool Curl::ReqBody(TransferSlot& unit)
{
    DASH_LOG("Curl::ReqBody() starts.");
    return SetBodyEasyDownloadOPT(unit);
}

bool Curl::SetBodyEasyDownloadOPT(TransferSlot& unit)
{
    SetCommonOptions(unit, kDefaultUserAgent);
    SetCallback(unit, CURLOPT_WRITEFUNCTION, EasyDownloadCB, CURLOPT_WRITEDATA);

    ICurlEasy& easy = *unit.easy;
    easy.SetOpt(CURLOPT_NOBODY, long{unit.request.head});
    easy.SetOpt(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (!unit.request.range.empty()) {
        easy.SetOpt(CURLOPT_RANGE, unit.request.range.c_str());
        // A server that compresses would count the range in compressed bytes.
        easy.SetOpt(CURLOPT_ACCEPT_ENCODING, "identity");
    }
    return Attach(unit);
}

bool Curl::SetHeaderDownloadOPT(TransferSlot& unit)
{
    SetCommonOptions(unit, kDefaultHeaderUserAgent);
    unit.easy->SetOpt(CURLOPT_NOBODY, 1L);
    return Attach(unit);
}

void Curl::SetCommonOptions(TransferSlot& unit, const char* defaultUserAgent)
{
    unit.startTime = unit.lastRxTime = has_getTime();
    DASH_LOG("ReqBody updatetime %p, %zu", unit.Address(), static_cast<size_t>(unit.startTime / kMsPerSecond));

    ICurlEasy& easy = *unit.easy;
    easy.Reset();
    SetPeerOptions(unit);

    if (unit.request.debug) DASH_LOG("turn off fail immediately when get error");
    easy.SetOpt(CURLOPT_FAILONERROR, long{!unit.request.debug});
    easy.SetOpt(CURLOPT_HEADER, 0L);
    easy.SetOpt(CURLOPT_ERRORBUFFER, unit.errorBuffer);
    easy.SetOpt(CURLOPT_PRIVATE, unit.Address());
    easy.SetOpt(CURLOPT_NOPROGRESS, 0L);
    // A transfer that ends during its name look-up would wait for the answer, with our lock held. This way libcurl
    // leaves the look-up's thread to finish and clean up alone, which is why the library is never unloaded.
    easy.SetOpt(CURLOPT_QUICK_EXIT, 1L);
    SetCallback(unit, CURLOPT_HEADERFUNCTION, HeaderCB, CURLOPT_HEADERDATA);
    SetCallback(unit, CURLOPT_XFERINFOFUNCTION, ProgressCB, CURLOPT_XFERINFODATA);

    const urlInfo_t& record = m_urlInfos[unit.urlIndex];
    SetTimeouts(easy, record.timeout, kConnectTimeoutSec, kLowSpeedBytesPerSec, GetMaxConnectionTimeout());

    easy.SetOpt(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    easy.SetOpt(CURLOPT_USERAGENT, m_userAgent.empty() ? defaultUserAgent : m_userAgent.c_str());
    easy.SetOpt(CURLOPT_ACCEPT_ENCODING, "");
    easy.SetOpt(CURLOPT_FILETIME, 1L);
    if (record.conditional && record.fileTime != 0) {
        easy.SetOpt(CURLOPT_TIMECONDITION, long{CURL_TIMECOND_IFMODSINCE});
        easy.SetOpt(CURLOPT_TIMEVALUE, record.fileTime);
    }

    if (!m_cookie.empty()) easy.SetOpt(CURLOPT_COOKIE, m_cookie.c_str());
    m_cookies.Load(dashplatform::DevicePath(m_cookiePath));
    easy.SetOpt(CURLOPT_SHARE, m_cookies.Share());
    easy.SetOpt(CURLOPT_COOKIEFILE, "");  // switches cookies on without naming a file
}

// Where the request may go, and whom it trusts there.
void Curl::SetPeerOptions(TransferSlot& unit)
{
    ICurlEasy& easy = *unit.easy;
    if (!m_proxy.empty()) {
        DASH_LOG(" SET PROXY ");
        easy.SetOpt(CURLOPT_PROXY, m_proxy.c_str());
    }
    easy.SetOpt(CURLOPT_URL, unit.url.c_str());
    easy.SetOpt(CURLOPT_PROTOCOLS_STR, IsFileUrl(unit.url) ? "file" : kWebSchemes);
    easy.SetOpt(CURLOPT_FOLLOWLOCATION, 1L);
    easy.SetOpt(CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes);
    easy.SetOpt(CURLOPT_MAXREDIRS, kMaxRedirects);

    easy.SetOpt(CURLOPT_SSL_SESSIONID_CACHE, 0L);
    easy.SetOpt(CURLOPT_SSL_VERIFYPEER, 1L);
    easy.SetOpt(CURLOPT_SSL_VERIFYHOST, kVerifyHostName);
    if (!m_Certificatepath.empty()) {
        DASH_LOG("m_Certificatepath is %s", m_Certificatepath.c_str());
        easy.SetOpt(CURLOPT_CAPATH, m_Certificatepath.c_str());
    }
    if (!m_CertificateInfo.empty()) {
        DASH_LOG("m_CertificateInfo is %s", m_CertificateInfo.c_str());
        easy.SetOpt(CURLOPT_CAINFO, m_CertificateInfo.c_str());
    }
}

bool Curl::Attach(TransferSlot& unit)
{
    unit.attached = m_multi->AddHandle(*unit.easy);
    if (!unit.attached) DASH_LOG("curl_multi_add_handle call failed. (code = %d)", m_multi->GetLastError());
    DASH_LOG("Curl::ReqBody");
    return unit.attached;
}

void Curl::SuspendTimeouts(TransferSlot& unit)
{
    unit.pauseStartTime = std::chrono::steady_clock::now();
    SetTimeouts(*unit.easy, kPausedTimeoutSec, kPausedTimeoutSec, 0, 0);
}

// libcurl counts from the start of the transfer, so the time spent standing still is added to the configured limits:
// they then hold over the time in which the transfer could move.
void Curl::RestoreTimeouts(TransferSlot& unit)
{
    unit.pausedTotal += std::chrono::steady_clock::now() - unit.pauseStartTime;
    const auto paused = std::chrono::duration_cast<std::chrono::milliseconds>(unit.pausedTotal);
    DASH_LOG("process paused for %zu seconds", static_cast<size_t>(paused.count() / kMsPerSecond));

    ICurlEasy& easy = *unit.easy;
    const unsigned timeoutSec = m_urlInfos[unit.urlIndex].timeout;
    // 0 is no limit, and stays so.
    easy.SetOpt(CURLOPT_TIMEOUT_MS, timeoutSec == 0 ? 0L : TimeoutMsOption(std::chrono::seconds(timeoutSec) + paused));
    easy.SetOpt(CURLOPT_CONNECTTIMEOUT_MS, TimeoutMsOption(std::chrono::seconds(kConnectTimeoutSec) + paused));
    easy.SetOpt(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSec);
    easy.SetOpt(CURLOPT_LOW_SPEED_TIME, TimeoutOption(GetMaxConnectionTimeout()));
}

unsigned Curl::GetMaxConnectionTimeout()
{
    const unsigned seconds = m_settings ? m_settings->Get<uint32_t>({"streaming", "maxConnectionTimeout"}) : 0;
    DASH_LOG("Debug:MaxConnectionTimeout[%d]", seconds);
    return seconds;
}

bool Curl::IsDebugConfigured()
{
    return m_settings && m_settings->Get<bool>({"debug", "curl_debug"});
}

void Curl::SetCookiePath(const std::string& suffix)
{
    // With a slash, an application id could name a file anywhere.
    const std::string path = kCookiePath + (ContainsText(suffix, "/") ? "" : suffix);
    SetText(m_cookiePath, path);
    DASH_LOG("Set the cookie path %s", path.c_str());
}

void Curl::SetText(std::string& field, const std::string& text)
{
    const Guard guard(m_lock);
    field = text;
}

std::string Curl::GetText(const std::string& field)
{
    const Guard guard(m_lock);
    return field;
}

}  // namespace Dashcommon
