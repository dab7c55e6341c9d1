/*
 * Turns the end of a transfer into an engine error code in two steps. MapCurlResult translates
 * libcurl's result, and JudgeFailure weighs such a code against the HTTP status and the state of
 * the body. Neither keeps state, so the outcome rests on the arguments alone, and in JudgeFailure
 * the order of the tests decides which reason wins.
 */
#include "net/TransferResult.h"

#include <algorithm>
#include <initializer_list>

#include "util/DashCodes.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

constexpr int kRawCodeStatusFactor = 1000;
constexpr std::initializer_list<int> kRetriedStatuses = {403, 404, 410, 412, 416, 418, 500, 501, 503, 504};
// These say more than "receive error" would.
constexpr std::initializer_list<int> kTellingCodes = {kErrCertificate, kErrHostNotResolved, kErrHttp, kErrConnectFail};

bool IsOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

int MapCurlResult(CURLcode result, int httpStatus)
{
    switch (result) {
    case CURLE_OK:
        return kErrNone;
    case CURLE_ABORTED_BY_CALLBACK:
        return kErrAborted;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kErrProxyNotResolved;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kErrHostNotResolved;
    case CURLE_COULDNT_CONNECT:
        return kErrConnectFail;
    case CURLE_SEND_ERROR:
        return kErrSend;
    case CURLE_RECV_ERROR:
        DASH_LOG("[Warning]CURLE_RECV_ERROR error occured");
        return kErrRecv;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        DASH_LOG("[ERROR] SSL eror: %d", result);
        return kErrCertificate;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
        DASH_LOG("[ERROR] SSL error: %d", result);
        return kErrTls;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_HTTP_POST_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_GOT_NOTHING:
        return kErrHttp;
    case CURLE_PARTIAL_FILE:
        return kErrPartialTransfer;
    case CURLE_OPERATION_TIMEDOUT:
        DASH_LOG("[Warning] CURLE_OPERATION_TIMEDOUT occured");
        return kErrTimeout;
    default:
        // Packs both numbers into one code: result 23 with status 200 gives kErrCurlBase - 200023.
        // The factor keeps them apart as long as the result stays below 1000.
        return kErrCurlBase - (result + kRawCodeStatusFactor * httpStatus);
    }
}

int JudgeFailure(int code, int httpStatus, bool bodyComplete)
{
    if (bodyComplete) return kErrNone;
    // Tested before the status, so a timeout stays a timeout even when a 503 came with it.
    if (code == kErrTimeout) return code;
    // The status outranks the telling codes: kErrHttp with 404 becomes a retry, while kErrHttp
    // with 400 is returned as it is.
    if (code == kErrPartialTransfer || IsOneOf(httpStatus, kRetriedStatuses)) return kErrRetry;
    if (IsOneOf(code, kTellingCodes)) return code;
    DASH_LOG("--- else, err_recv_error");
    return kErrRecv;
}

}  // namespace Dashcommon
