// Gives each option of the open text to the component that it concerns, and requests the manifest.
#include "download/CDashDataProcessMgr.h"
#include "presentation/CDashDataHandler.h"
#include "url/url.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// The host whose applications each have a cookie file of their own.
constexpr int kClientWithAppCookies = 2;

}  // namespace

bool CDashDataProcessMgr::Open(const std::string& url)
{
    if (url.empty()) return false;
    DASH_LOG("CDashDataProcessMgr Open [%s] start", MaskSecrets(url).c_str());

    const LockGuard guard(m_processLock);
    // Nothing of an earlier open may reach this one.
    stopPipeline();
    m_presentationLoaded = false;
    m_trackPreferenceApplied = false;
    setState(STATE_OPENING, kErrNone);

    std::string text = url;
    m_curl->StripAcceleratorPattern(text);
    const PreparedOpenText prepared = PrepareOpenText(std::move(text));
    if (prepared.cookie) m_curl->SetCookie(*prepared.cookie);
    m_mpdAnchorPeriodID = prepared.anchorPeriodId.value_or("");
    m_mpdAnchorTime = prepared.anchorTimeMs.value_or(kAbsentTime);

    const bool begun = ResolveURL(prepared);
    if (!begun) setState(STATE_ERROR, kErrBadOpenText);
    DASH_LOG("Open END, %d", begun);
    return begun;
}

bool CDashDataProcessMgr::ResolveURL(const PreparedOpenText& prepared)
{
    const OpenOptions options = ReadOpenOptions(prepared.text);
    applyOptions(options);
    if (options.partCount == 0 || !prepared.accepted) {
        DASH_LOG("ERROR! Bad URL, part count=%zu", options.partCount);
        return false;
    }
    const std::string mpdUrl = Dash_url::Url(options.mpdUrl).spec();
    m_switcher->SetSwitchParam(options.upTimerSec, options.bandwidthMargin);
    m_switcher->SetBitrateLimit(options.bitrateLimits, options.bitrateRanges);
    m_dataHandler->updateMpdBaseUrl(mpdUrl);
    return m_downloadMgr->Open(mpdUrl, prepared.cpText);
}

void CDashDataProcessMgr::applyOptions(const OpenOptions& options)
{
    if (options.startBitrateLevel) m_switcher->SetStartBitrateLevel(*options.startBitrateLevel);
    if (options.startBitrate) m_switcher->SetStartBitrate(*options.startBitrate);
    if (options.proxy) m_curl->SetProxy(*options.proxy);
    if (options.userAgent) m_curl->SetUserAgent(*options.userAgent);
    if (options.drmType) m_dataHandler->SetDRMInfo(*options.drmType);
    if (options.startTimeSec) m_dataHandler->SetAppStartTime(*options.startTimeSec);
    if (options.clientId) m_dataHandler->SetClientId(*options.clientId);

    const std::string appId = preferences().appId;
    if (options.clientId == kClientWithAppCookies && !appId.empty()) {
        DASH_LOG("the cookie file is named after the application %s", appId.c_str());
        m_curl->SetCookiePath(appId);
    }
}

}  // namespace dashengine
