/*
 * dashengine: MPEG-DASH in, fragmented MP4 out.
 *
 * Ids        Every call names an engine by an id that the host chose in DashStreamInit. An unknown id gives
 *            DASH_ERROR and has no other effect; so does a NULL text or result pointer, unless a function says more.
 * Results    DASH_OK or one of the DashResult codes, unless a function says more. A query marked "when open" gives
 *            DASH_ERROR until DashStreamOpen has loaded the manifest.
 * Times      Milliseconds unless a name says otherwise; -1 stands for a value that the manifest does not give.
 * Memory     What a call or an event hands over is allocated with malloc and belongs to the host, which frees each
 *            pointer member, each node of a list, and the record itself.
 * Threads    Any call may come from any thread. The event callback runs on the engine's thread or inside the host's
 *            own open, seek or pull, and the engine waits for it. It may call the queries and setters, none of which
 *            waits for the open there; open, seek, set the speed, pull and close of the same engine answer DASH_ERROR
 *            in it. A password in a URL that an event names reads "***".
 * Output     Each stream is fragmented MP4 with its ftyp and moov once; what changes later (a switch, a seek, a new
 *            Period) comes in uuid boxes in front of the next moof, whose layout the host's guide gives.
 */
#ifndef DASHENGINE_DASH_API_H
#define DASHENGINE_DASH_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define DASH_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Codes */

enum DashResult {
    DASH_OK = 0,
    DASH_DONE = 1, /* success, from the setters that say so */
    DASH_ERROR = -1,
    DASH_ERROR_INVALID_SPEED = -4,
    DASH_ERROR_NO_SUCH_BITRATE = -52,
    DASH_ERROR_HTTP_403 = -403, /* -403, -412 and -504 are never answered: those statuses end in -405 */
    DASH_ERROR_HTTP_404 = -404,
    DASH_ERROR_RETRIES_SPENT = -405,
    DASH_ERROR_HTTP_412 = -412,
    DASH_ERROR_HTTP_500 = -500,
    DASH_ERROR_HTTP_504 = -504,
    DASH_ERROR_TRANSPORT = -1000, /* a segment that is not sound MP4 (cut short, a box that claims more than it
                                     holds, samples without a moof); also the engine's own failure: no memory for
                                     what it was given */
    DASH_ERROR_TRANSFER = -1001,  /* no connection (refused, a host name that does not resolve, an untrusted
                                     certificate), sending or receiving failed or timed out, or a body could not be
                                     held whole */
    DASH_END_OF_STREAM = -2000,
    DASH_ERROR_MPD_PARSE = -3000,
    DASH_ERROR_MPD_DOWNLOAD = -3001
};

enum DashStreamType { DASH_STREAM_VIDEO = 2, DASH_STREAM_AUDIO = 3, DASH_STREAM_SUBTITLE = 4 };

/* "owned" data passes to the host; "lent" data is valid only during the callback. */
enum DashEventCode {
    DASH_EVENT_NEW_BITRATE = 1,        /* the video being pulled changes from bandwidth param to bandwidth value; not
                                          at the first segment after an open, a seek or a speed change */
    DASH_EVENT_ERROR = 2,              /* no video of some Period can be decoded; lent text */
    DASH_EVENT_PSSH = 3,               /* param bytes for the DRM client, once a stream; lent */
    DASH_EVENT_LIVE_TIME_UPDATE = 4,   /* seek to rejoin: the clock jumped (param 0), or client param 1 or 2 lost the
                                          live stream; value is the live position for client 2, else -1 */
    DASH_EVENT_EVENTSTREAM_INFO = 5,   /* owned EventStream */
    DASH_EVENT_EVENT_INFO = 6,         /* owned Event */
    DASH_EVENT_INIT_DATA = 7,          /* param bytes of new or changed protection data, after PSSH; lent */
    DASH_EVENT_TEMI_PERIODS = 8,       /* one of param Periods; owned TemiPeriodInfo */
    DASH_EVENT_MRS_URL = 9,            /* owned text */
    DASH_EVENT_MPD_RELOAD_FAILED = 10, /* a refresh answered 200 cannot be used; value -1 */
    DASH_EVENT_INBAND_EVENTSTREAM_REMOVED = 11, /* owned EventStream */
    DASH_EVENT_VARIANT_INFO = 12,               /* one of param video Representations; owned _VariantData */
    DASH_EVENT_DRM_TYPE = 13,                   /* param: 1 PlayReady, 2 Marlin, 8 Widevine */
    DASH_EVENT_CHECK_STREAMS = 14,              /* the manifest was refreshed */
    DASH_EVENT_MPD_TYPE_CHANGED = 15,           /* param: 1 now live, 0 now on demand */
    DASH_EVENT_LOW_LATENCY = 16,                /* lent text "on&targetMs&maxMs&maxRate" */
    DASH_EVENT_PRESELECTION_INFO = 17,          /* owned array of param _PreselectionInfos, NULL for none */
    DASH_EVENT_HTTP_DEBUG_INFO = 18,            /* lent text about a failed request, six fields split by '`';
                                                   param 1 when it can wait */
    DASH_EVENT_ANCHOR_TIME = 19,                /* value: where the URL's anchor starts playback */
    DASH_EVENT_CSS_CII = 20                     /* owned Event whose value is the CSS-CII document */
};

/* The `type` of an EventStream or an Event. */
enum DashEventSource {
    DASH_SOURCE_MPD = 0x7700,
    DASH_SOURCE_MPD_PARENTAL_GUIDANCE = 0x7701,
    DASH_SOURCE_SUPPLEMENTAL_PROPERTY = 0x7702,
    DASH_SOURCE_ESSENTIAL_PROPERTY = 0x7703,
    DASH_SOURCE_INBAND = 0x9900,
    DASH_SOURCE_INBAND_PARENTAL_GUIDANCE = 0x9901
};

/* Records. Every text array is NUL-terminated, cut short where need be. */

typedef struct _VariantData {
    uint32_t bandwidth; /* bit/s */
    uint32_t width;
    uint32_t height;
} _VariantData;

#pragma pack(push, 4)
typedef struct DashStartDateInfo {
    uint32_t isLive;
    int64_t availabilityStartTime; /* since the epoch, in whole seconds times 1000; 0 when there is none */
    int64_t periodStart;           /* of the first Period */
} DashStartDateInfo;
#pragma pack(pop)

typedef struct _StreamAttributes {
    char typeName[8]; /* "VIDEO", "AUDIO" or "TEXT" */
    uint8_t reserved0[4];
    uint32_t attrIndex; /* position in the list */
    uint8_t reserved1[256];
    uint32_t bandwidth;
    uint8_t reserved2[8];
    char codecs[16]; /* the first 14 characters of the attribute */
    uint32_t width;
    uint32_t height;
    uint8_t reserved3[4];
    uint32_t sampleRate;
    uint16_t channels; /* DashGetStreamAttributeEx only */
    uint8_t reserved4[2];
    char language[8]; /* "und" when there is none */
    uint8_t isCurrent;
    uint8_t audioDescription; /* DashGetStreamAttributeEx only */
    uint8_t reserved5[2];
    uint32_t adaptationSetId; /* DashGetStreamAttributeEx only */
    struct _StreamAttributes* next;
} _StreamAttributes;

typedef struct _StreamInfosEntry {
    uint32_t entryIndex;
    uint32_t bandwidth;
    char codecs[8]; /* the first 7 characters of the attribute, such as "avc1.64" */
    uint32_t width;
    uint32_t height;
    uint32_t sampleRate;
    uint8_t reserved[4];
    uint32_t isCurrent;
} _StreamInfosEntry;

/* One AdaptationSet and, in the same block, its Representations by ascending bandwidth. */
typedef struct _StreamInfos {
    struct _StreamInfos* next;
    char typeName[8];
    uint32_t repCount;
    uint32_t setIndex; /* the track index of DashStreamSeek */
    uint32_t adaptationSetId;
    char language[8];
    uint32_t isCurrent;
    uint32_t audioDescription;
    uint32_t roleCount;
    char roles[5][16];
    __extension__ _StreamInfosEntry entries[];
} _StreamInfos;

/* The wall-clock time since the epoch of each current Representation's ProducerReferenceTime. */
typedef struct _PrftInfos {
    int64_t videoWallClockTime;
    int64_t audioWallClockTime;
    int64_t textWallClockTime;
} _PrftInfos;

typedef struct _PreselectionInfos {
    char id[5];
    uint32_t tag;
    char preselectionComponents[5];
    char lang[8];
    char role[11];
    uint32_t reserved;
    uint8_t selected; /* 1 on the entry whose audio plays */
} _PreselectionInfos;

typedef struct EventStream {
    char* schemeIdUri;
    char* value;
    uint32_t type; /* DashEventSource */
} EventStream;

typedef struct Event {
    char* schemeIdUri;
    char* value;
    uint32_t id;
    int64_t startTimeMs; /* from the start of the Period, or of the segment that carried the message */
    int64_t endTimeMs;
    uint32_t messageDataSize;
    char* messageData; /* followed by a NUL; NULL when the size is 0 */
    uint32_t type;     /* DashEventSource */
} Event;

typedef struct TemiPeriodInfo {
    char* id; /* NULL when the Period has none */
    int64_t startMs;
    int64_t durationMs;
} TemiPeriodInfo;

/* Named by calls that never fill them. */
typedef struct DashStreamInfo DashStreamInfo;
typedef struct DashAudioTrackInfo DashAudioTrackInfo;

typedef void (*DashEventCallback)(int code, int param, long long value, void* data, void* userData);

/* Life cycle and playback */

/* Creates an engine with its threads. An id used twice reaches its first engine until that one is closed.
 * Answers 1 when there is no memory to file the engine. */
DASH_API int DashStreamInit(int id);

/* Loads the manifest, which may take 30 s, and starts playing as DashStreamSeek does. `url` may carry options after
 * "|" and a "#t=" or "#period=" anchor. A live start of -1, or outside the live window, joins near the live edge; an
 * on-demand start of -1 is the start.
 * DASH_ERROR_MPD_PARSE also when the manifest leaves nothing to play (only MPEG-2 TS, or every set filtered out), or is
 * dynamic without a usable availabilityStartTime. */
DASH_API int DashStreamOpen(int id, const char* url, int64_t startMs, float speed, int trackType, int trackIndex,
                            int repIndex, uint32_t unused);

/* Copies up to `size` bytes of the stream `*streamType` (only read) without waiting: DASH_OK with `*outSize` 0 means
 * "ask again", as it does while an open, a seek or another pull is busy with the engine, and for a type that is not
 * one of the three. DASH_END_OF_STREAM follows a stream's last byte; an error stands until the next seek, and most are
 * every stream's (the guide's table says which). A failure answers the code of what failed; DASH_ERROR only a call
 * made wrongly. `mustBeZero` must be 0.
 * A stream that runs out before it has given any media since the open or seek, though media was due at its
 * position, answers DASH_ERROR_MPD_PARSE in place of the end: the manifest offers none there.
 * The streams are downloaded in step, so the host keeps pulling every one that the presentation has. */
DASH_API int DashStreamGetData(int id, char* buffer, unsigned int size, unsigned int* outSize, int* streamType,
                               uint32_t mustBeZero);

/* Drops what is buffered and goes on from the segment that holds the position: on demand from the presentation's
 * start, live from availabilityStartTime, where -1 rejoins as the open joins, behind the live edge by the presentation
 * delay. `trackIndex` counts the AdaptationSets of `trackType` in the Period of the position, and `repIndex` their
 * Representations by bandwidth; -1 leaves either choice as it is, and with `trackIndex` -1 `trackType` is not read. A
 * speed lies in -16 to 16 and is not 0; any but 1 pins the lowest bitrates, and a negative one plays forward too. */
DASH_API int DashStreamSeek(int id, int64_t positionMs, float speed, int trackType, int trackIndex, int repIndex);

/* DashStreamSeek without a track choice, so it too drops what is buffered. The position is in whole seconds. */
DASH_API int DashStreamSetSpeed(int id, int64_t positionSec, float speed);

/* Waits for the calls that are inside the engine, then destroys it. An open that is under way fails. */
DASH_API int DashStreamClose(int id);

/* Forgets every id. The engines behind them are not closed. */
DASH_API void DashClearInst(void);

/* Replaces the event callback, a DashEventCallback passed as a plain pointer; NULL removes it. */
DASH_API int DashSetOnEventCallback(int id, void* callback, void* userData);

/* The presentation and its clock */

/* When open, for which it waits up to 2 s: the duration or, if live, the time since availabilityStartTime. Inside the
 * callback it does not wait, and during the open answers from the manifest once that tells. */
DASH_API int DashGetDuration(int id, int64_t* ms);

/* When open: facts from the manifest. */
DASH_API int DashGetIsLiveStream(int id, uint32_t* live);
DASH_API int DashGetMediaPresentationDuration(int id, int64_t* ms);
DASH_API int DashGetMaxSegmentDuration(int id, uint32_t* ms);
DASH_API int DashGetMaxPlayoutRate(int id, double* rate);
DASH_API int DashGetTimeShiftBufferDepth(int id, int64_t* ms);

/* When open. Answers 1 for a NULL record. */
DASH_API int DashGetStartDate(int id, DashStartDateInfo* info);

/* When open: the manifest's top-level attributes as a JSON text, which the host frees. */
DASH_API int DashGetMpdJsonInfo(int id, char** json);

/* When open: where on the manifest's timeline a live or resumed playback began, or last rejoined the live edge, as
 * after a restarted timeline; -1 while that is unknown. */
DASH_API int DashGetTimeLineStartTime(int id, int64_t* ms);

/* When open: the live window, counted from availabilityStartTime. Writes nothing for an on-demand presentation. */
DASH_API int DashGetLiveDuration(int id, int64_t* startMs, int64_t* endMs);

/* When open: 0 once the download position has fallen out of the live window, else 1. */
DASH_API int DashGetIsValidLiveSegment(int id, uint32_t* valid);

/* When open: availabilityStartTime on the local clock, since the epoch. */
DASH_API int DashGetAvailabilityStartTime(int id, int64_t* ms);

/* The start of the live window when playback began; 0 for an on-demand presentation. */
DASH_API int DashGetStartPosition(int id, int64_t* ms);

/* How far on the manifest's timeline downloading has got. */
DASH_API int DashGetDownloadBufferDuration(int id, uint32_t* ms);

/* When open: the setting "streaming"/"L1ServerTimeUs". */
DASH_API int DashGetL1ServerTime(int id, int64_t* us);

/* The server's time since the epoch. All engines of a process share this clock. */
DASH_API int DashGetSyncUTCTime(int id, int64_t* ms);

/* When open: a record that the host frees. */
DASH_API int DashGetPrftInfo(int id, _PrftInfos** info);

/* Streams and tracks */

/* When open: which streams the presentation has. Call it after opening: it also tells the bitrate rule which stream's
 * buffer to watch. */
DASH_API int DashGetStreamsInfo(int id, bool* video, bool* audio, bool* subtitle);
DASH_API int DashIsSubtitleOnly(int id, bool* only);

/* When open: lists that the host frees. The first has a node for each Representation that the stream may switch to,
 * the other two for each AdaptationSet of the type in the current Period. A type other than the three lists NULL. */
DASH_API int DashGetStreamAttribute(int id, _StreamAttributes** list, int streamType);
DASH_API int DashGetStreamAttributeEx(int id, _StreamAttributes** list, int streamType);
DASH_API int DashGetStreamAttributeAll(int id, _StreamInfos** list, int streamType);

/* When open: the URL of a side-loaded subtitle file, which the host frees, or NULL. Only an http or https URL is
 * handed out, or a file that a manifest opened from a file names; for any other the answer is NULL. */
DASH_API int DashGetExSubtitlePath(int id, char** url);

/* Preferences for the open and for each other Period that a stream enters, read as they stand then (a later seek into
 * the Period where the open chose keeps that choice): an ISO 639 code of two or three letters; the subtitle ones take
 * effect together, and only in an HbbTV application. They answer DASH_DONE. */
DASH_API int DashSetPreferredLanguage(int id, const char* language);
DASH_API int DashSetPreferredSubtitleMainLanguage(int id, const char* language);
DASH_API int DashSetPreferredSubtitleSubLanguage(int id, const char* language);

/* Bitrates, in bit/s */

/* When open: the first `max` video bitrates, ascending. */
DASH_API int DashGetAvailableBitrates(int id, unsigned long* bitrates, uint32_t max, uint32_t* count);

/* When open: the video bitrate being downloaded, which NEW_BITRATE does not tell after an open, a seek or a speed
 * change. */
DASH_API int DashGetCurrentBitrate(int id, unsigned long* bitrate);

/* When open: the estimated throughput. */
DASH_API int DashGetCurrentBandwidth(int id, uint32_t* bandwidth);

/* Chooses the video Representation of exactly this bitrate for the next segment; DASH_ERROR unless the engine is
 * stopped: in the VARIANT_INFO callbacks of an open, and from when it has processed every stream's last segment
 * (maybe long before the host pulls -2000) until the next seek. */
DASH_API int DashSetInitialBitrates(int id, uint32_t bitrate);

/* Pin the video to exactly this bitrate, and let it adapt again, from the next segment downloaded: the pull hands out
 * what is buffered first. A trick speed plays the lowest all the same; the pin holds again from the first segment back
 * at speed 1. They answer DASH_OK whether or not anything changed. */
DASH_API int DashSetBitrates(int id, uint32_t bitrate);
DASH_API int DashSetAdaptiveBitrates(int id);

/* When open: adapts only among the Representations, by bandwidth, before the first one at or above the bandwidth or
 * beyond the size, until the next seek; where that leaves none (a size of 0), the lowest plays. */
DASH_API int DashSetVariantInfo(int id, _VariantData* limit);

/* Configuration */

/* Add a media type to what the device decodes, and answer DASH_DONE. While the filter is on, an open leaves out every
 * other Representation. */
DASH_API int DashSetAudioSupportedCodec(int id, const char* mediaType);
DASH_API int DashSetVideoSupportedCodec(int id, const char* mediaType, int maxWidth, int maxHeight);
DASH_API int DashEnableCodecFilter(int id);
DASH_API int DashDisableCodecFilter(int id);

/* The folder and the file of trusted CA certificates. They answer DASH_DONE. */
DASH_API int DashSetCertificatePath(int id, const char* folder);
DASH_API int DashSetCertificateInfo(int id, const char* file);

/* Names the application and merges its settings file. Answers DASH_DONE. */
DASH_API int DashSetAppId(int id, const char* appId);

/* Merges a JSON text into the settings. Answers DASH_OK even when the text does not parse. */
DASH_API int DashUpdateSetting(int id, const char* json);

/* Knows the one key "streaming:engineBufferDurationMs", whose value it copies, nothing while the engine has not
 * written it; for any other it copies "empty" and gives DASH_ERROR. Writes no terminator: pass 32 zeroed bytes. */
DASH_API int DashGetSetting(int id, const char* key, char* value);

/* Calls without effect, for hosts that make them */

/* When open they answer DASH_OK and write nothing. */
DASH_API int DashGetAvailableStreamInfo(int id, DashStreamInfo* infos, uint32_t max, uint32_t* count);
DASH_API int DashGetNumAudioTrack(int id, uint32_t* count);

/* Answers 1 when open, else 0, and writes nothing. */
DASH_API int DashGetAudioLanguageCode(int id, uint32_t index, char* language, char* detail);

/* They answer DASH_ERROR. */
DASH_API int DashGetAudioTrackInfo(int id);
DASH_API int DashStreamChange(int id, const char* url, int unused);
DASH_API int DashExecute(int id, const char* first, const char* second, const char* third);
DASH_API int DashSetDRMProperty(int id, int property, const char* value);

/* A trace for the host's own use */

/* Writes a tagged, time-stamped line to standard error and to the day's trace file. An empty text writes nothing. */
DASH_API void HBBTV_RTRACE_Write(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Appends bytes to the day's trace file, engineMMDD.log in the current directory. */
DASH_API void HBBTV_RTRACE_WriteImpl(unsigned int length, const void* data, bool appendNewline);

#ifdef __cplusplus
}

/* Hosts are built against these layouts. */
static_assert(sizeof(_VariantData) == 12 && sizeof(_PrftInfos) == 24 && sizeof(_StreamInfosEntry) == 36, "layout");
static_assert(sizeof(DashStartDateInfo) == 20 && offsetof(DashStartDateInfo, periodStart) == 12, "layout");
static_assert(sizeof(_PreselectionInfos) == 44 && offsetof(_PreselectionInfos, tag) == 8 &&
                  offsetof(_PreselectionInfos, role) == 25 && offsetof(_PreselectionInfos, selected) == 40,
              "layout");
static_assert(offsetof(_StreamAttributes, bandwidth) == 272 && offsetof(_StreamAttributes, codecs) == 284 &&
                  offsetof(_StreamAttributes, sampleRate) == 312 && offsetof(_StreamAttributes, language) == 320 &&
                  offsetof(_StreamAttributes, next) == 336,
              "layout");
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(_StreamAttributes) == 340 && sizeof(EventStream) == 12, "layout");
static_assert(offsetof(_StreamInfos, roles) == 44 && offsetof(_StreamInfos, entries) == 124, "layout");
#endif
#ifdef __i386__ /* other 32-bit processors align int64_t to 8 bytes */
static_assert(sizeof(Event) == 40 && offsetof(Event, messageData) == 32 && sizeof(TemiPeriodInfo) == 20, "layout");
#endif
#endif

#endif
