// The transport's own side of a transfer slot, and the URL records.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/BodyWindow.h"
#include "net/CurlHandles.h"
#include "net/UnitObject.h"

namespace Dashcommon {

class Curl;

struct urlInfo_t {
    std::string url;
    std::string range;
    long fileTime = 0;    // seconds since the epoch, from an earlier response; 0 when unknown
    long serverDate = 0;  // seconds since the epoch; 0 when the response gave none
    int64_t lastUse = 0;  // wall clock, ms
    bool conditional = false;
    unsigned timeout = 0;  // seconds
};

// What a start asks for; ICurl describes the flags.
struct TransferRequest {
    void* user = nullptr;
    bool conditional = false;
    bool noBandwidthSample = false;
    bool timing = false;
    bool head = false;
    bool report = false;
    bool timeout30 = false;
    bool debug = false;
    std::string url{};
    std::string range{};
    std::string debugTag{};
};

// Body bytes that the client has not taken yet, in the pieces in which they came.
class PauseBuffer {
public:
    bool IsEmpty() const { return m_pieces.empty(); }
    size_t Size() const { return m_size; }
    std::string_view Front() const { return m_pieces.front(); }

    void Push(std::string_view piece) { m_size += m_pieces.emplace_back(piece).size(); }

    void Pop()
    {
        m_size -= m_pieces.front().size();
        m_pieces.pop_front();
    }

private:
    std::deque<std::string> m_pieces;
    size_t m_size = 0;
};

// Everything that begins afresh with each request.
struct TransferState {
    TransferRequest request;
    HttpRange range;

    bool attached = false;   // the easy handle is in the multi handle
    bool completed = false;  // the result is final, and the slot waits for EndDownload
    bool ended = false;
    bool interrupt = false;
    bool discard = false;  // cancelled by a Reset: freed on completion, and never reported
    // The body callback has asked libcurl to stop, which libcurl forgets when the bytes came out of its own store.
    bool stopped = false;
    CURLcode result = CURLE_OK;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool pause = false;            // the client's wish
    bool held = false;             // libcurl has been told to stand still, for a pause or for bytes that wait
    bool continueRefused = false;  // libcurl still stands still after being told to go on, and is told again
    PauseBuffer pauseBuffer;
    std::chrono::steady_clock::time_point nextOffer;
    std::chrono::steady_clock::time_point pauseStartTime;
    std::chrono::steady_clock::duration pausedTotal{};

    // Wall clock, ms.
    int64_t lastRxTime = 0;
    int64_t resumeTime = 0;

    // What the client may still be given of this body; bytes beyond it end the transfer as cut.
    uint64_t allowance = UINT64_MAX;
    bool overLimit = false;

    ResponseHead response;  // the latest one, since a redirect brings several
    std::optional<BodyWindow> window;
    bool redirectPending = false;
    bool headerEnd = false;
    bool setsCookies = false;
};

// Guarded by the transport's lock, but for what UnitObject says of its own fields.
struct TransferSlot : UnitObject, TransferState {
    static constexpr int kNeverUsed = -1;

    size_t Id() const { return reinterpret_cast<uintptr_t>(user.load()); }
    const void* Address() const { return static_cast<const UnitObject*>(this); }  // as the client's log shows it

    // Where the body of the latest response lies; settled by the first call, so only call it once the headers are in.
    BodyWindow& Window();
    void PublishResourceLength();
    // The body is the resource, or an error page that a debug request asked to see.
    bool WantsBody() const { return IsHttpSuccess(response.status) || request.debug; }

    // Nobody wants its bytes any more.
    bool IsAbandoned() const { return interrupt || code != kErrNone; }
    bool IsInFlight() const { return busy && !completed; }
    bool OwesBytes() const { return !pauseBuffer.IsEmpty() && !IsAbandoned(); }
    bool MustBeHeld() const { return OwesBytes() || (pause && !IsAbandoned()); }
    // Only the client can make it move: by a call, or by taking the bytes that it has refused.
    bool IsAtRest() const { return !IsInFlight() || (attached ? held && MustBeHeld() : OwesBytes()); }

    Curl* owner = nullptr;
    unsigned slot = 0;
    unsigned urlIndex = 0;
    int hostIndex = kNeverUsed;
    bool busy = false;  // lent to the client
    std::unique_ptr<ICurlEasy, CurlRelease> easy;
};

}  // namespace Dashcommon
