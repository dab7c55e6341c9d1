// Starting a transfer: what may be fetched, and which slot and URL record it gets.
#include "net/DashCurl.h"
#include "url/url.h"
#include "util/DashCodes.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr unsigned kLongTimeoutSec = 30;

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

// Splits the byte range off the front of a URL. False for a text that holds no URL.
bool SplitRangedUrl(const std::string& text, TransferRequest& request)
{
    const size_t urlStart = StartsWith(text, "file") ? 0 : text.find("http");
    if (urlStart == std::string::npos) return false;
    request.range = text.substr(0, urlStart);
    request.url = text.substr(urlStart);
    return true;
}

}  // namespace

int Curl::BeginDownload(unsigned key, const std::string& url, bool conditional, UnitObject*& unit,
                        bool noBandwidthSample, void* user, bool timing, bool head, bool report, bool timeout30)
{
    DASH_LOG("Curl::BeginDownload() starts");
    const Guard guard(m_lock);
    if (IsStale(key)) return kErrFail;

    TransferRequest request{user, conditional, noBandwidthSample, timing, head, report, timeout30};
    int result = kErrFail;
    if (url.empty()) {
        result = kErrEmptyUrl;
    } else if (!m_quit && SplitRangedUrl(url, request)) {
        result = BeginDownloadImpl(request, unit);
    }
    DASH_LOG("The end of BeginDownload()");
    return result;
}

int Curl::BeginDownload2(unsigned key, const std::string& url, const std::string& range, bool conditional,
                         UnitObject*& unit, bool noBandwidthSample, void* user, bool timing, bool head, bool debug,
                         const std::string& debugTag)
{
    DASH_LOG("Curl::BeginDownload2() starts. unit p[%p] isCurlDebug [%s]", unit, BoolText(debug));
    const Guard guard(m_lock);
    if (IsStale(key)) return kErrFail;
    if (url.empty()) return kErrEmptyUrl;

    int result = kErrFail;
    if (m_quit) {
        DASH_LOG("Curl::Begindownload2(),and ret_code is err_fail");
    } else {
        TransferRequest request{user, conditional, noBandwidthSample, timing, head};
        request.url = url;
        request.range = range;
        request.debug = debug;
        request.debugTag = debugTag;
        result = BeginDownloadImpl(request, unit);
        DASH_LOG("Curl::BeginDownload2(),the url is %s,and the range is %s", MaskSecrets(url).c_str(), range.c_str());
    }
    DASH_LOG("The end of Curl::BeginDownload2(),the url is %s,and the range is %s", MaskSecrets(url).c_str(),
             range.c_str());
    return result;
}

int Curl::BeginDownload3(int urlRecord, UnitObject*& unit, bool noBandwidthSample, void* user)
{
    const Guard guard(m_lock);
    if (urlRecord < 0 || urlRecord >= static_cast<int>(m_urlInfos.size())) return kErrFail;

    const urlInfo_t& record = m_urlInfos[urlRecord];
    DASH_LOG("Curl::BeginDownload3( %s )", MaskSecrets(record.url).c_str());
    if (record.url.empty()) return kErrEmptyUrl;
    if (m_quit) return kErrFail;

    TransferRequest request{user, record.conditional, noBandwidthSample};
    request.url = record.url;
    request.range = record.range;
    const int result = BeginDownloadImpl(request, unit);
    DASH_LOG("Curl::BeginDownload3");
    return result;
}

bool Curl::IsStale(unsigned key) const
{
    if (key >= m_requestKey) return false;
    DASH_LOG("Curl::BeginDownload");
    return true;
}

int Curl::BeginDownloadImpl(const TransferRequest& request, UnitObject*& unit)
{
    DASH_LOG("URL = %s ", MaskSecrets(request.url).c_str());
    if (!MayFetch(request)) {
        DASH_LOG("ERROR the scheme or the range is refused");
        return kErrRefusedRequest;
    }

    const int hostIndex = HostIndex(request.url);
    TransferSlot* slot = ChooseSlot(hostIndex);
    if (!slot) {
        DASH_LOG("ERROR max concurrent download over");
        return kErrFail;
    }
    RenewEasy(*slot);
    slot->hostIndex = hostIndex;
    FillUrlRecord(*slot, request);
    PrepareSlot(*slot, request);

    slot->busy = true;
    if (m_callback) m_callback->OnPrepare(slot);
    if (!ReqBody(*slot)) {
        slot->busy = false;
        return kErrFail;
    }
    m_doorbell.Ring();
    unit = slot;
    return kErrNone;
}

// A manifest could otherwise name a local file, or any scheme that libcurl knows.
bool Curl::MayFetch(const TransferRequest& request) const
{
    if (IsFileUrl(request.url)) return request.url == m_openedUrl && request.range.empty();
    return IsHttpUrl(request.url) && ParseHttpRange(request.range);
}

int Curl::HostIndex(const std::string& url)
{
    const Dash_url::Url parsed(url);
    if (!parsed.has_host()) return 0;

    const std::string host = parsed.host();
    for (size_t i = 1; i < m_hosts.size(); ++i) {
        if (m_hosts[i].empty()) m_hosts[i] = host;
        if (m_hosts[i] == host) return static_cast<int>(i);
    }
    return 0;
}

TransferSlot* Curl::ChooseSlot(int hostIndex)
{
    TransferSlot* ofAnotherHost = nullptr;
    for (TransferSlot& unit : m_units) {
        if (unit.busy || unit.completed) continue;
        if (unit.hostIndex == TransferSlot::kNeverUsed || unit.hostIndex == hostIndex) return &unit;
        if (!ofAnotherHost) ofAnotherHost = &unit;
    }
    return ofAnotherHost;
}

bool Curl::HasFreeSlot()
{
    const Guard guard(m_lock);
    return ChooseSlot(TransferSlot::kNeverUsed) != nullptr;
}

// The record that has served this URL, or else the one that has gone unused for longest.
unsigned Curl::ChooseSharedRecord(const std::string& url) const
{
    unsigned oldest = max_concurrent_download;
    int64_t oldestUse = has_getTime();
    for (unsigned i = max_concurrent_download; i < kUrlRecords; ++i) {
        if (m_urlInfos[i].url == url) return i;
        if (m_urlInfos[i].lastUse < oldestUse) {
            oldest = i;
            oldestUse = m_urlInfos[i].lastUse;
        }
    }
    return oldest;
}

void Curl::FillUrlRecord(TransferSlot& unit, const TransferRequest& request)
{
    unit.urlIndex = request.conditional ? ChooseSharedRecord(request.url) : unit.slot;
    urlInfo_t& record = m_urlInfos[unit.urlIndex];
    if (!request.conditional || record.url != request.url) record.fileTime = 0;
    record.url = request.url;
    record.range = request.range;
    record.serverDate = 0;
    record.conditional = request.conditional;
    record.lastUse = has_getTime();
    record.timeout = request.timeout30 ? kLongTimeoutSec : GetMaxConnectionTimeout();
}

void Curl::PrepareSlot(TransferSlot& unit, const TransferRequest& request)
{
    static_cast<TransferState&>(unit) = {};
    unit.request = request;
    unit.range = ParseHttpRange(request.range).value_or(HttpRange{});
    if (IsFileUrl(request.url)) unit.response.status = kHttpOk;  // no status line will come

    if (unit.code.exchange(kErrNone) != kErrRetry) unit.retry = 0;
    unit.user = request.user;
    unit.received = 0;
    unit.total = 0;
    unit.resourceLength = kUnknownLength;
    unit.url = request.url;
    unit.rawCode = kErrNone;
    unit.httpStatus = 0;
    unit.primaryIp.clear();
    unit.localIp.clear();
    unit.startTime = has_getTime();
    unit.endTime = 0;
    unit.speed = 0;

    const bool configured = IsDebugConfigured();
    DASH_LOG("new unit p [%p] curl_debug[%s] config debug[%s]", unit.Address(), BoolText(request.debug),
             BoolText(configured));
    unit.debug = request.debug || configured;
    unit.headerText.clear();
    unit.debugRange = unit.debug ? request.range : "";
    if (unit.debug && !request.debugTag.empty()) unit.debugTag = request.debugTag;
}

}  // namespace Dashcommon
