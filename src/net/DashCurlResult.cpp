// The result step: the code, the status and the failure count with which a transfer completes.
#include "net/DashCurl.h"
#include "net/TransferResult.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// In the log, the mark of a result step that the cycle ran.
constexpr int kCycleCurlId = -1;

struct Outcome {
    CURLcode result;
    int httpStatus;
};

// libcurl's verdict, corrected to what it would be had the server answered exactly what was asked.
Outcome CorrectOutcome(TransferSlot& unit)
{
    long reported = 0;
    unit.easy->GetInfoWithLong(CURLINFO_RESPONSE_CODE, &reported);
    const int status = IsFileUrl(unit.url) && unit.window ? kHttpOk : static_cast<int>(reported);

    if (unit.IsAbandoned()) return {CURLE_ABORTED_BY_CALLBACK, status};
    if (status == 0 || status == kHttpNotModified) return {unit.result, status};

    BodyWindow& window = unit.Window();
    const bool stoppedByUs = unit.result == CURLE_WRITE_ERROR;
    if (!unit.WantsBody()) {
        // Such as a redirect without a location, which libcurl takes for a success.
        return {unit.result == CURLE_OK || stoppedByUs ? CURLE_HTTP_RETURNED_ERROR : unit.result, status};
    }
    if (unit.overLimit) return {CURLE_PARTIAL_FILE, status};
    if (stoppedByUs && window.IsComplete()) return {CURLE_OK, status};
    if (unit.result != CURLE_OK || unit.request.head) return {unit.result, status};

    window.OnEnd();
    if (!window.IsUsable()) return {CURLE_RANGE_ERROR, status};
    if (window.IsShort()) return {CURLE_PARTIAL_FILE, status};
    if (window.IsBeforeRange()) return {CURLE_HTTP_RETURNED_ERROR, kHttpRangeNotSatisfiable};
    return {CURLE_OK, status};
}

void LogVerdict(const TransferSlot& unit, int verdict, unsigned failures)
{
    if (unit.rawCode == kErrTimeout) {
        DASH_LOG("%s", verdict == kErrNone ? " HTTP TIME OUT, but download complete!!! " : " HTTP TIME OUT ERROR-1 ");
    } else if (verdict == kErrRetry && unit.rawCode == kErrPartialTransfer) {
        DASH_LOG("Curl Retry incomplete download: retry(%u), pause(%d), interrupt(%d), now(%" PRIu64 "), total(%" PRIu64
                 "), url(%s)",
                 unit.retry, unit.pause, unit.interrupt, unit.received.load(), unit.total.load(),
                 MaskSecrets(unit.url).c_str());
    } else if (verdict == kErrRetry) {
        DASH_LOG("DEBUG:ResultIf func and http_status is %d", unit.httpStatus);
        DASH_LOG(" HTTP %d ERROR ( retry : %u )", unit.httpStatus, failures);
    }
}

// The code of a transfer that ended with `rawCode`. A failure that is not the client's own doing is counted.
int SettleFailure(const TransferSlot& unit, unsigned& failures)
{
    if (unit.request.report) {
        DASH_LOG("skip check dvb reporting http request result");
        return kErrReportFailed;
    }
    if (unit.rawCode != kErrAborted) {
        DASH_LOG("Curl Download Error : pause(%d), interrupt(%d), has(%d), http(%d), now(%" PRIu64 "), total(%" PRIu64
                 "), %s,curlID(%d)",
                 unit.pause, unit.interrupt, unit.rawCode, unit.httpStatus, unit.received.load(), unit.total.load(),
                 MaskSecrets(unit.url).c_str(), kCycleCurlId);
    }
    if (unit.interrupt) return kErrAborted;

    const bool complete = unit.received > 0 && unit.window && unit.window->IsComplete() && !unit.overLimit;
    const int verdict = JudgeFailure(unit.rawCode, unit.httpStatus, complete);
    LogVerdict(unit, verdict, failures);
    ++failures;
    DASH_LOG("--- unit->code 3 :%d", verdict);
    return verdict;
}

}  // namespace

int Curl::ResultIf(TransferSlot& unit)
{
    const Outcome outcome = CorrectOutcome(unit);
    unit.PublishResourceLength();
    ResultIfUnitCode(unit, MapCurlResult(outcome.result, outcome.httpStatus), outcome.httpStatus);
    ReportRedirect(unit);
    unit.interrupt = false;
    DASH_LOG("--- final unit->code: %d", unit.code.load());
    return unit.code;
}

void Curl::ResultIfUnitCode(TransferSlot& unit, int code, int httpStatus)
{
    unsigned uncounted = 0;
    unsigned& failures = unit.Id() < m_retryCount.size() ? m_retryCount[unit.Id()] : uncounted;
    unit.httpStatus = httpStatus;

    if (unit.code != kErrNone) {
        // Failed for good while it ran; no rule overrides that.
        unit.rawCode = unit.code;
        ++failures;
    } else {
        unit.rawCode = code;
        if (code != kErrNone) code = SettleFailure(unit, failures);
        if (httpStatus == 0) {
            DASH_LOG("rcevie error");
            code = kErrRecv;
        }
        if (code == kErrNone) failures = 0;
        unit.code = code;
    }
    unit.retry = failures;
    DASH_LOG("--- id= %zu retry =%u;unit->httpStatus[%d]", unit.Id(), failures, httpStatus);
}

void Curl::ReportRedirect(TransferSlot& unit)
{
    if (unit.httpStatus != kHttpOk || unit.request.debug || unit.discard || !m_callback) return;

    long redirects = 0;
    const char* finalUrl = nullptr;
    unit.easy->GetInfoWithLong(CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects <= 0 || !unit.easy->GetInfo(CURLINFO_EFFECTIVE_URL, &finalUrl) || !finalUrl) return;

    std::string url = finalUrl;
    StripAcceleratorPattern(url);
    m_callback->OnRedirect(&unit, url);
}

}  // namespace Dashcommon
