/*
 * Decides what follows a failed transfer from its arguments alone: the caller counts the failures
 * and carries out the pause. DecideRetry chooses between another attempt and a final code, with
 * ShouldRetry as its test of the engine code. The other functions look up download ids and HTTP
 * statuses in fixed lists.
 */
#include "download/RetryPolicy.h"

#include <algorithm>
#include <initializer_list>

#include "util/DashCodes.h"

namespace dashengine {
namespace {

constexpr unsigned kRetryPauseMs = 500;
constexpr unsigned kDvbLiveNotFoundRetries = 2;

bool IsOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

bool ShouldRetry(int code)
{
    return IsOneOf(code, {kErrTimeout, kErrHttp, kErrRecv, kErrConnectFail, kErrHostNotResolved, kErrProxyNotResolved});
}

RetryDecision DecideRetry(int code, int httpStatus, unsigned failures, int maxRetryCount, bool isDvbLive)
{
    unsigned pauseMs = 0;
    // Here a 404 is retried whatever the engine code, but twice at most, even with an endless
    // setting: failures 1 and 2 pause 500 + 500 ms, and the third is final.
    if (httpStatus == kHttpNotFound && isDvbLive) {
        if (failures > kDvbLiveNotFoundRetries) return {kErrHttp404, 0};
        code = kErrRetry;
        pauseMs = kRetryPauseMs;
    }
    if (code != kErrRetry && !ShouldRetry(code)) return {code, pauseMs};

    // Unsigned, so that a negative setting means "without end".
    if (failures < static_cast<unsigned>(maxRetryCount)) return {kErrRetry, pauseMs + kRetryPauseMs};
    // With the attempts spent, a real error code is passed on, but kErrRetry would ask for another
    // attempt and has to be replaced.
    if (code != kErrRetry) return {code, pauseMs};
    return {httpStatus == kHttpNotFound ? kErrHttp404 : kErrRetriesSpent, pauseMs};
}

bool IsSideDownload(int downloadId)
{
    return IsOneOf(downloadId, {ID_DVB_REPORT, ID_DVB_FONT, ID_ERROR_REPORT});
}

bool IsReportedSegmentStatus(int httpStatus)
{
    return IsOneOf(httpStatus, {kHttpForbidden, kHttpNotFound, kHttpGone, kHttpTeapot, kHttpNotImplemented,
                                kHttpUnavailable, kHttpGatewayTimeout});
}

// Narrower than the segment list: 403, 410, 418 and 501 are left out.
bool IsReportedFontStatus(int httpStatus)
{
    return IsOneOf(httpStatus, {kHttpNotFound, kHttpUnavailable, kHttpGatewayTimeout});
}

bool SuggestsStaleManifest(int httpStatus)
{
    return IsOneOf(httpStatus,
                   {kHttpNotFound, kHttpGone, kHttpRangeNotSatisfiable, kHttpUnavailable, kHttpGatewayTimeout});
}

}  // namespace dashengine
