// What libcurl calls while a transfer runs, and the delivery of its bytes to the client.
#include <exception>
#include <utility>

#include "abr/IBandwidthPredictor.h"
#include "net/DashCurl.h"
#include "util/DashCodes.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr size_t kStopTransfer = 0;  // any count but the one offered
constexpr int64_t kSlowCallbackMs = 5000;
// What piled up in the socket during a pause comes in a burst that says nothing about the network.
constexpr int64_t kResumeBurstMs = 100;
// One read can inflate without bound when the body is compressed.
constexpr size_t kMaxParkedBytes = 16 * 1024 * 1024;

// An exception must not pass through libcurl, and may have cost bytes, so it ends the transfer.
template <typename Step>
bool FailOnException(TransferSlot& unit, Step&& step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        DASH_LOG("transfer callback failed: %s", error.what());
        unit.code = kErrPartialTransfer;
        return false;
    }
}

void CaptureHeader(TransferSlot& unit, std::string_view line)
{
    unit.headerText += line;
    if (line != "\r\n") return;
    DASH_LOG("header end");
    unit.headerEnd = true;
}

void ReadResponseHead(TransferSlot& unit, std::string_view line)
{
    if (const auto status = ParseStatusLine(line)) {
        unit.response = {};
        unit.response.status = *status;
        unit.redirectPending = IsHttpRedirect(*status);
    } else if (const auto range = HeaderValue(line, "Content-Range")) {
        unit.response.contentRange = ParseContentRange(*range);
    } else if (const auto coding = HeaderValue(line, "Content-Encoding")) {
        unit.response.encoded |= !coding->empty() && !has_iequal(*coding, "identity") && !has_iequal(*coding, "none");
    } else if (HeaderValue(line, "Set-Cookie")) {
        unit.setsCookies = true;
    }
}

// libcurl resolves and follows the location itself, and the result step asks it where that led.
void LogRedirect(TransferSlot& unit, std::string_view line)
{
    if (!unit.redirectPending) return;
    const auto location = HeaderValue(line, "Location");
    if (!location) {
        DASH_LOG("not find location value in redirect reponse");
        return;
    }
    unit.redirectPending = false;

    const bool fromRoot = StartsWith(*location, "/");
    if (fromRoot || StartsWith(*location, "./")) {
        DASH_LOG("relative path, under %s root  need make up full url", fromRoot ? "www" : "current");
        DASH_LOG("old url is %s", MaskSecrets(unit.url).c_str());
    }
    DASH_LOG("%s", MaskSecrets(*location).c_str());
}

void Park(TransferSlot& unit, std::string_view piece)
{
    const int size = static_cast<int>(piece.size());
    if (unit.pause) {
        if (!unit.pauseBuffer.IsEmpty()) DASH_LOG("Error pause buffer overwrite (%zu)", unit.pauseBuffer.Size());
        DASH_LOG("Pause Buffer Saved size(%d)", size);
        DASH_LOG("Curl::OnBodyDownload - Pause, %d", size);
    } else if (!unit.pauseBuffer.IsEmpty()) {
        DASH_LOG("Error curl pause buffer overwrite");
    }
    unit.pauseBuffer.Push(piece);
}

// The part of the client's bytes that the body's limit lets through.
std::string_view Allow(TransferSlot& unit, std::string_view wanted)
{
    if (wanted.size() > unit.allowance) {
        DASH_LOG("the body runs past the bytes allowed to it, and ends as if cut");
        unit.overLimit = true;
        wanted = wanted.substr(0, static_cast<size_t>(unit.allowance));
    }
    unit.allowance -= wanted.size();
    return wanted;
}

}  // namespace

size_t Curl::EasyDownloadCB(char* data, size_t size, size_t count, void* slot)
{
    TransferSlot& unit = *static_cast<TransferSlot*>(slot);
    const std::string_view piece(data, size * count);
    if (!unit.owner->IsLive(unit)) return piece.size();
    if (unit.stopped) return kStopTransfer;

    const int64_t startMs = has_getTime();
    unit.stopped = !FailOnException(unit, [&] { return unit.owner->OnBodyDownload(unit, piece); });
    if (has_getTime() - startMs > kSlowCallbackMs) DASH_LOG("EasyDownloadCB consume over 5 seconds");
    return unit.stopped ? kStopTransfer : piece.size();
}

size_t Curl::HeaderCB(char* line, size_t size, size_t count, void* slot)
{
    DASH_LOG("Curl::HeaderCB() starts.");
    TransferSlot& unit = *static_cast<TransferSlot*>(slot);
    const bool goOn = unit.owner->IsLive(unit) && FailOnException(unit, [&] {
                          unit.owner->OnHeaderDownload(unit, {line, size * count});
                          return true;
                      });
    return goOn ? size * count : kStopTransfer;
}

int Curl::ProgressCB(void* slot, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const TransferSlot& unit = *static_cast<TransferSlot*>(slot);
    return unit.owner->IsLive(unit) && !unit.IsAbandoned() ? 0 : -1;
}

void Curl::OnHeaderDownload(TransferSlot& unit, std::string_view line)
{
    // Once the body has begun, a line is a trailer and has no say.
    if (!unit.window) ReadResponseHead(unit, line);
    if (unit.debug) CaptureHeader(unit, line);
    if (unit.request.debug) return;

    ReadServerDate(unit, line);
    LogRedirect(unit, line);
}

void Curl::ReadServerDate(TransferSlot& unit, std::string_view line)
{
    urlInfo_t& record = m_urlInfos[unit.urlIndex];
    const auto text = HeaderValue(line, "Date");
    if (!text || record.serverDate != 0) return;

    const time_t date = curl_getdate(std::string(*text).c_str(), nullptr);
    if (date <= 0) return;
    record.serverDate = static_cast<long>(date);
    if (unit.request.timing && m_callback) m_callback->onTiming(date);
}

// False ends the transfer; the result step tells from the window whether that is a failure.
bool Curl::OnBodyDownload(TransferSlot& unit, std::string_view piece)
{
    m_bytesArrived = true;
    if (!unit.window) ProcessGetInfo(unit);
    BodyWindow& window = unit.Window();
    if (!window.IsUsable() || !unit.WantsBody() || unit.pauseBuffer.Size() > kMaxParkedBytes) return false;

    if (!unit.pause) ReportThroughput(unit, piece.size());
    CallTransfer(unit, Allow(unit, window.Cut(piece)));
    return !window.IsOverrun() && !unit.overLimit;
}

void Curl::ProcessGetInfo(TransferSlot& unit)
{
    unit.total = unit.Window().AnnouncedBytes();
    unit.PublishResourceLength();
    if (unit.total != 0) {
        DASH_LOG("Unit %p,unit->user %zd, Content Length = %" PRIu64, unit.Address(), unit.Id(), unit.total.load());
    }

    urlInfo_t& record = m_urlInfos[unit.urlIndex];
    long fileTime = 0;
    if (record.conditional && record.fileTime == 0 && unit.easy->GetInfoWithLong(CURLINFO_FILETIME, &fileTime) &&
        fileTime > 0) {
        record.fileTime = fileTime;
        DASH_LOG("Unit %p, File Time = %ld", unit.Address(), fileTime);
    }
}

void Curl::ReportThroughput(TransferSlot& unit, size_t size)
{
    const int64_t now = has_getTime();
    const int64_t previous = std::exchange(unit.lastRxTime, now);
    if (unit.request.noBandwidthSample || !m_predictor) return;

    if (now - unit.resumeTime <= kResumeBurstMs) {
        m_predictor->ResetRxBaseTime(now);
    } else {
        m_predictor->AddRxTimeInfo(previous, now, static_cast<unsigned>(size));
    }
}

void Curl::CallTransfer(TransferSlot& unit, std::string_view piece)
{
    if (piece.empty() || unit.IsAbandoned()) return;
    if (!unit.pause && unit.pauseBuffer.IsEmpty() && Offer(unit, piece)) return;

    Park(unit, piece);
    // Left to itself, libcurl would empty the socket into the pause buffer before it returns to the cycle.
    if (unit.MustBeHeld()) UpdateHold(unit);
}

// True when the client took the bytes.
bool Curl::Offer(TransferSlot& unit, std::string_view piece)
{
    // Without a client the bytes are dropped, though they count as received.
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    if (m_callback && m_callback->OnTransfer(&unit, kErrNone, bytes, static_cast<unsigned>(piece.size())) != 0) {
        unit.nextOffer = std::chrono::steady_clock::now() + kOfferInterval;
        return false;
    }
    unit.received += piece.size();
    return true;
}

void Curl::OfferParked(TransferSlot& unit)
{
    if (!unit.OwesBytes() || std::chrono::steady_clock::now() < unit.nextOffer) return;

    const size_t parked = unit.pauseBuffer.Size();
    while (unit.OwesBytes() && !unit.pause && !m_quit &&
           FailOnException(unit, [&] { return Offer(unit, unit.pauseBuffer.Front()); })) {
        unit.pauseBuffer.Pop();
    }
    if (const size_t taken = parked - unit.pauseBuffer.Size(); taken != 0) {
        DASH_LOG("Curl::OnBodyDownload - Pause Buffer Load %zu", taken);
    }
}

}  // namespace Dashcommon
