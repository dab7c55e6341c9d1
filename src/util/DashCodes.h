// The codes that pass between the layers: events, download ids, engine errors and processing results.
#pragma once

// What the engine tells the host. The public header documents each event's parameters and data.
enum EventType : int {
    EVENT_NEW_BITRATE = 1,
    EVENT_ERROR = 2,
    EVENT_PSSH = 3,
    EVENT_LIVE_TIME_UPDATE = 4,
    EVENT_EVENTSTREAM_INFO = 5,
    EVENT_EVENT_INFO = 6,
    EVENT_INIT_DATA = 7,
    EVENT_TEMI_PERIODS = 8,
    EVENT_MRS_URL = 9,
    EVENT_MPD_RELOAD_FAILED = 10,
    EVENT_INBAND_EVENTSTREAM_REMOVED = 11,
    EVENT_VARIANT_INFO = 12,
    EVENT_DRM_TYPE = 13,
    EVENT_CHECK_STREAMS = 14,
    EVENT_MPD_TYPE_CHANGED = 15,
    EVENT_LOW_LATENCY = 16,
    EVENT_PRESELECTION_INFO = 17,
    EVENT_HTTP_DEBUG_INFO = 18,
    EVENT_ANCHOR_TIME = 19,
    EVENT_CSS_CII = 20,
};

// What a transfer is for; it travels with the transfer as its user data. A fragment's id equals its StreamType.
enum DownloadId : int {
    ID_MPD = 0,
    ID_MPD_RELOAD = 1,
    ID_FRAGMENT_VIDEO = 2,
    ID_FRAGMENT_AUDIO = 3,
    ID_FRAGMENT_TEXT = 4,
    ID_TIMING_HEAD = 5,
    ID_TIMING_HEAD_RELOAD = 6,
    ID_TIMING_XSDATE = 7,
    ID_TIMING_XSDATE_RELOAD = 8,
    ID_XLINK = 9,
    ID_DVB_REPORT = 10,
    ID_DVB_FONT = 11,
    ID_ERROR_REPORT = 12,
};
inline constexpr int kDownloadIdCount = 13;

// Engine error codes: the results of transfers and engine operations. Only the exported functions turn them into the
// host's result codes.
inline constexpr int kErrNone = 0;
inline constexpr int kErrReportFailed = 6;  // a reporting request failed although the server answered
inline constexpr int kErrRetry = 10;
// The engine's own failure: no memory, or a thread that met what it could not handle.
inline constexpr int kErrFail = -1;
inline constexpr int kErrBadOpenText = -4;
inline constexpr int kErrEndOfStream = -9;
inline constexpr int kErrAborted = -12;
inline constexpr int kErrEmptyUrl = -13;
inline constexpr int kErrRefusedRequest = -14;  // a URL of another scheme than ours, or a range that is none
inline constexpr int kErrProxyNotResolved = -16;
inline constexpr int kErrHostNotResolved = -17;
inline constexpr int kErrConnectFail = -18;
inline constexpr int kErrSend = -19;
inline constexpr int kErrRecv = -20;  // also an incomplete body, and any transfer that ended without an HTTP status
inline constexpr int kErrHttp = -23;
inline constexpr int kErrTls = -25;
inline constexpr int kErrPartialTransfer = -26;  // also a body that could not be taken whole: too large, or no memory
inline constexpr int kErrNetwork = -50;          // nothing produces it, but it has a result code for the host
inline constexpr int kErrNoMatchingBitrate = -52;
inline constexpr int kErrTimeout = -53;
inline constexpr int kErrRetriesSpent = -54;
inline constexpr int kErrMpdParseFail = -55;
inline constexpr int kErrMpdDownloadWithStatus = -56;
inline constexpr int kErrMpdDownloadNoStatus = -57;
inline constexpr int kErrCurlBase = -100;  // other libcurl failures: this - (libcurl code + 1000 * HTTP status)
inline constexpr int kErrHttp403 = -403;
inline constexpr int kErrHttp404 = -404;
inline constexpr int kErrHttp412 = -412;
inline constexpr int kErrHttp500 = -500;
inline constexpr int kErrHttp504 = -504;
inline constexpr int kErrCertificate = -2501;

// Processing result codes: the results of the MP4 chain, from the box walker to the output manager.
inline constexpr int kProcessOk = 0;
inline constexpr int kProcessBoxHandled = 1;  // the walker stopped after a box that the processor acted on
inline constexpr int kProcessSampleTableReady = 2;
inline constexpr int kProcessSegmentIndexReady = 7;
inline constexpr int kProcessFail = kErrFail;
inline constexpr int kProcessEndOfStream = kErrEndOfStream;
inline constexpr int kProcessNeedInput = -10;
inline constexpr int kProcessOutputFull = -11;
inline constexpr int kProcessNoSegment = -13;
inline constexpr int kProcessInvalidBox = -110;
