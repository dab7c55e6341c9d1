// A transfer slot, as the transport's client sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "util/DashCodes.h"

namespace Dashcommon {

inline constexpr int64_t kUnknownLength = -1;

// A start lends the slot to the client, and EndDownload (or Reset) gives it back for reuse.
//
// The atomic fields may be read at any time. The others may be read inside a callback, and read or written between
// GetCompleted and EndDownload, when the transport leaves them alone.
struct UnitObject {
    std::atomic<void*> user{nullptr};   // the client's value: the download id
    std::atomic<int> code{kErrNone};    // engine error code; kErrNone while the transfer runs and on success
    std::atomic<uint64_t> received{0};  // body bytes that the client has taken
    std::atomic<uint64_t> total{0};     // body bytes announced for this request; 0 while unknown

    // Length of the whole resource, whatever range was asked for; also known after a 416 that tells it.
    std::atomic<int64_t> resourceLength{kUnknownLength};

    std::string url;         // without a range prefix
    int rawCode = kErrNone;  // the failure, before it was turned into a retry or a success
    int httpStatus = 0;      // 0 when no response came
    unsigned retry = 0;      // consecutive failures of this download id
    std::string primaryIp;
    std::string localIp;

    int64_t startTime = 0;  // wall clock, ms
    int64_t endTime = 0;    // wall clock, ms; the client's to write
    unsigned speed = 0;     // bit/s; the client's to write

    // Debug capture, asked for by the start or by the "curl_debug" setting.
    bool debug = false;
    std::string headerText;
    std::string debugTag;
    std::string debugRange;
};

}  // namespace Dashcommon
