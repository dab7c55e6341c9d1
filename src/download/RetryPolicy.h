// What a failed transfer's code and HTTP status call for.
#pragma once

namespace dashengine {

enum HttpStatus : int {
    kHttpNoResponse = 0,
    kHttpOk = 200,
    kHttpForbidden = 403,
    kHttpNotFound = 404,
    kHttpGone = 410,
    kHttpRangeNotSatisfiable = 416,
    kHttpTeapot = 418,
    kHttpInternalError = 500,
    kHttpNotImplemented = 501,
    kHttpUnavailable = 503,
    kHttpGatewayTimeout = 504,
};

// Whether another attempt may cure this engine error code.
bool ShouldRetry(int code);

struct RetryDecision {
    int code;          // kErrRetry, or the transfer's final code
    unsigned pauseMs;  // before the next attempt
};

// `failures` counts the consecutive failures of the download id, this one included.
RetryDecision DecideRetry(int code, int httpStatus, unsigned failures, int maxRetryCount, bool isDvbLive);

// The downloads beside the streams, which serve the service: the reports and the font. Their failures are reported at
// most, and are never the engine's.
bool IsSideDownload(int downloadId);

// The statuses with which a segment's final failure is reported.
bool IsReportedSegmentStatus(int httpStatus);
bool IsReportedFontStatus(int httpStatus);

// The statuses that may mean that a DVB-DASH live manifest, or our clock, is out of date.
bool SuggestsStaleManifest(int httpStatus);

}  // namespace dashengine
