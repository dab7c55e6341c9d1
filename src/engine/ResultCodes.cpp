#include "engine/ResultCodes.h"

#include "dashengine/DashApi.h"
#include "engine/CDashEngine.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"

namespace dashengine {

int PullResultOf(int engineCode)
{
    switch (engineCode) {
    case kErrNone:
    case CDashEngine::kStillOpening:
        return DASH_OK;
    case kErrEndOfStream:
        return DASH_END_OF_STREAM;
    // No pull reaches an engine that the host has closed, so an abort is one of the transfers'.
    case kErrAborted:
    case kErrSend:
    case kErrRecv:
    case kErrPartialTransfer:
    case kErrNetwork:
    case kErrTimeout:
        return DASH_ERROR_TRANSFER;
    case kErrHttp403:
    case kErrHttp404:
    case kErrHttp412:
    case kErrHttp500:
    case kErrHttp504:
    case kErrRetriesSpent:
        DASH_LOG("--- HAS_Status_Stream_Not_Found - 1");
        return engineCode == kErrRetriesSpent ? DASH_ERROR_RETRIES_SPENT : engineCode;
    case kErrMpdParseFail:
        DASH_LOG("--- err_mpd_parse_fail[-55]");
        return DASH_ERROR_MPD_PARSE;
    // The manifest names a segment that has no URL, or one that is not ours to fetch.
    case kErrEmptyUrl:
    case kErrRefusedRequest:
        return DASH_ERROR_MPD_PARSE;
    // Only after a failed open, which answered the same.
    case kErrMpdDownloadWithStatus:
    case kErrMpdDownloadNoStatus:
        return DASH_ERROR_MPD_DOWNLOAD;
    case kErrBadOpenText:
        return DASH_ERROR;
    default:
        // Proxy, host, connection, HTTP and TLS failures, libcurl's others, a damaged segment (kProcessInvalidBox),
        // and the engine's own failure (kErrFail): no memory for what it was given, or a thread that met what it could
        // not handle.
        return DASH_ERROR_TRANSPORT;
    }
}

int OpenResultOf(int engineCode)
{
    switch (engineCode) {
    case kErrNone:
        return DASH_OK;
    case kErrMpdParseFail:
        return DASH_ERROR_MPD_PARSE;
    case CDashEngine::kStillOpening:
    case kErrMpdDownloadWithStatus:
    case kErrMpdDownloadNoStatus:
        return DASH_ERROR_MPD_DOWNLOAD;
    default:
        return DASH_ERROR;
    }
}

}  // namespace dashengine
