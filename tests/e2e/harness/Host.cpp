/*
 * Drives one engine through its C interface and keeps what it gives. Pull appends bytes and the
 * latest result to a stream, and the parsing functions later cut those bytes at the last whole box
 * they need. A successful seek trims the streams and resets their results, so that pulling can go
 * on. Events take a separate path: OnEvent copies the engine's record, frees what the host owns
 * and stores the copy under a lock that covers the events alone.
 */
#include "e2e/harness/Host.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include "platform/StandIns.h"
#include "support/Wait.h"

namespace e2e {
namespace {

// A four-byte size followed by a four-byte type.
constexpr size_t kHeaderBytes = 8;

int NextId()
{
    // Atomic, so that hosts created on different threads never share an id; the first one is 1.
    static std::atomic<int> last{0};
    return ++last;
}

template <typename Record>
std::unique_ptr<Record, decltype(&free)> Own(void* data)
{
    // The engine's records are released with free, not delete. For NULL the deleter is not called.
    return {static_cast<Record*>(data), free};
}

template <typename Record>
void TakeScheme(const Record& record, HostEvent& event)
{
    // Frees the texts inside the record although the record is const, so this may run just once
    // per record. The record itself is left to the caller.
    event.schemeIdUri = TakeText(record.schemeIdUri);
    event.schemeValue = TakeText(record.value);
    event.source = record.type;
}

void TakeEvent(const Event& record, HostEvent& event)
{
    TakeScheme(record, event);
    event.eventId = record.id;
    event.startMs = record.startTimeMs;
    event.endMs = record.endTimeMs;
    // The data is binary and has no terminator, hence the explicit size. It is freed when this
    // statement ends; NULL leaves `bytes` empty.
    if (const auto message = Own<char>(record.messageData)) event.bytes.assign(message.get(), record.messageDataSize);
}

void TakePeriod(const TemiPeriodInfo& record, HostEvent& event)
{
    event.periodId = TakeText(record.id);
    event.startMs = record.startMs;
    event.durationMs = record.durationMs;
}

// Frees exactly what the header calls owned, so that the address sanitizer judges the engine's side of the bargain.
void TakeData(void* data, HostEvent& event)
{
    // Relies on `code` and `param` being filled in already. A new code that carries data needs its
    // own case here, or `hasData` is all that the event shows of it.
    switch (event.code) {
    case DASH_EVENT_ERROR:
    case DASH_EVENT_LOW_LATENCY:
    case DASH_EVENT_HTTP_DEBUG_INFO:
        // Borrowed from the engine: a terminated text that is copied and not freed.
        event.bytes = static_cast<const char*>(data);
        break;
    case DASH_EVENT_PSSH:
    case DASH_EVENT_INIT_DATA:
        // Borrowed as well, but binary, with its length in `param`.
        event.bytes.assign(static_cast<const char*>(data), event.param);
        break;
    case DASH_EVENT_MRS_URL:
        event.bytes = TakeText(static_cast<char*>(data));
        break;
    case DASH_EVENT_EVENTSTREAM_INFO:
    case DASH_EVENT_INBAND_EVENTSTREAM_REMOVED:
        // The temporary owner lives to the end of the statement, so the record is freed after its
        // members have been read.
        TakeScheme(*Own<EventStream>(data), event);
        break;
    case DASH_EVENT_EVENT_INFO:
    case DASH_EVENT_CSS_CII:
        TakeEvent(*Own<Event>(data), event);
        break;
    case DASH_EVENT_TEMI_PERIODS:
        TakePeriod(*Own<TemiPeriodInfo>(data), event);
        break;
    case DASH_EVENT_VARIANT_INFO:
        event.variant = *Own<_VariantData>(data);
        break;
    case DASH_EVENT_PRESELECTION_INFO:
        // A single block holds `param` records, so one free after the copy releases them all.
        std::copy_n(Own<_PreselectionInfos>(data).get(), event.param, std::back_inserter(event.preselections));
        break;
    }
}

// Where the last whole box of the type ends in a stream that may break off anywhere; 0 when there is none.
size_t EndOfLast(std::string_view type, std::string_view stream)
{
    // With a 'moof' of 100 bytes, an 'mdat' of 500 and half of another 'moof', the answer is 600
    // for "mdat" and 100 for "moof".
    size_t end = 0;
    for (size_t offset = 0; stream.size() - offset >= kHeaderBytes;) {
        const uint64_t size = testsupport::ReadField(stream, offset, 4);
        // A size below the header's would never move the offset on properly, and 0 would loop
        // forever. A size beyond the remainder is a box that has not come in full.
        if (size < kHeaderBytes || size > stream.size() - offset) break;
        const bool wanted = stream.substr(offset + 4, 4) == type;
        offset += static_cast<size_t>(size);
        if (wanted) end = offset;
    }
    return end;
}

}  // namespace

std::vector<StartTimes> StartTimesIn(std::string_view stream)
{
    static const std::string kStartTimesType = testsupport::FromHex("90425578-96ed-dc12-4367-1f29d2c10199");
    // Offsets within the payload, which begins with the 16 bytes of the extended type.
    constexpr size_t kFragmentAt = 48, kSegmentAt = 56, kPeriodChangeAt = 64;
    std::vector<StartTimes> found;
    // Cutting after the last whole 'uuid' box keeps a box that broke off away from SplitBoxes.
    for (const testsupport::Mp4Box& box : testsupport::SplitBoxes(stream.substr(0, EndOfLast("uuid", stream)))) {
        const std::string payload = box.Payload();
        if (box.type != "uuid" || payload.compare(0, kStartTimesType.size(), kStartTimesType) != 0) continue;
        found.push_back({testsupport::ReadField(payload, kFragmentAt, 8),
                         testsupport::ReadField(payload, kSegmentAt, 8),
                         testsupport::ReadField(payload, kPeriodChangeAt, 2) != 0});
    }
    return found;
}

bool operator==(const StartTimes& first, const StartTimes& second)
{
    return std::tie(first.fragmentNs, first.segmentNs, first.periodChanged) ==
           std::tie(second.fragmentNs, second.segmentNs, second.periodChanged);
}

std::ostream& operator<<(std::ostream& out, const StartTimes& times)
{
    return out << "{fragment " << times.fragmentNs << " ns, segment " << times.segmentNs << " ns"
               << (times.periodChanged ? ", new Period}" : "}");
}

std::string TakeText(char* text)
{
    // The string is built before the temporary owner is destroyed at the end of the statement, so
    // the text is copied first and freed afterwards.
    return text ? Own<char>(text).get() : "";
}

Host::Host(Listener listener) : m_id(NextId()), m_listener(std::move(listener))
{
    // Checked before the engine is initialised, so that it never starts without the substitute
    // root.
    if (!getenv(dashplatform::standins::kDeviceRootVariable))
        throw std::logic_error("the engine would use this machine's own settings and cookies");
    if (DashStreamInit(m_id) != DASH_OK) throw std::runtime_error("DashStreamInit failed");
    // The cast hides the signature from the compiler, so OnEvent must be kept in step with what
    // the engine calls. The engine holds `this` from here on.
    DashSetOnEventCallback(m_id, reinterpret_cast<void*>(OnEvent), this);
}

void Host::Set(const std::string& name, const std::string& jsonValue) const
{
    // The value is pasted in as it is: 5 gives {"streaming":{"name":5}}, while a text has to bring
    // its own quotes.
    DashUpdateSetting(m_id, (R"({"streaming":{")" + name + "\":" + jsonValue + "}}").c_str());
}

int Host::Open(const std::string& url, int64_t startMs, TrackChoice choice, float speed)
{
    const int result =
        DashStreamOpen(m_id, url.c_str(), startMs, speed, choice.type, choice.trackIndex, choice.repIndex, 0);
    bool video, audio, subtitle;
    if (result == DASH_OK) DashGetStreamsInfo(m_id, &video, &audio, &subtitle);
    return result;
}

int Host::Seek(int64_t positionMs, TrackChoice choice, float speed)
{
    return ForgetPulledOn(DashStreamSeek(m_id, positionMs, speed, choice.type, choice.trackIndex, choice.repIndex));
}

int Host::SetSpeed(int64_t positionSec, float speed)
{
    return ForgetPulledOn(DashStreamSetSpeed(m_id, positionSec, speed));
}

int Host::ForgetPulledOn(int seekResult)
{
    if (seekResult != DASH_OK) return seekResult;
    // If the last 'moov' ends at byte 800, those 800 bytes stay and the rest goes. Setting the
    // result back to DASH_OK matters as much, since PullUntil skips streams that are over.
    for (Stream& stream : m_streams) stream = {stream.bytes.substr(0, EndOfLast("moov", stream.bytes)), DASH_OK};
    return seekResult;
}

bool Host::Pull(DashStreamType type, unsigned maxBytes)
{
    m_buffer.resize(maxBytes);
    unsigned size = 0;
    int streamType = type;
    Stream& stream = Of(type);
    stream.result = DashStreamGetData(m_id, m_buffer.data(), maxBytes, &size, &streamType, 0);
    // Has to come before the append, which would otherwise read past the buffer.
    if (size > maxBytes) throw std::runtime_error("DashStreamGetData overran the buffer");
    stream.bytes.append(m_buffer.data(), size);
    // False means no bytes this time, not the end; that is told by the result, which may also
    // change in a call that gave bytes.
    return size > 0;
}

bool Host::PullUntil(const std::function<bool()>& holds, unsigned maxBytes, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The condition comes first, so one that already holds pulls nothing, and AllOver itself can
    // serve as the condition.
    while (!holds()) {
        if (AllOver() || std::chrono::steady_clock::now() >= until) return false;
        bool gotBytes = false;
        for (DashStreamType type : kStreamTypes)
            if (Result(type) == DASH_OK) gotBytes |= Pull(type, maxBytes);
        // Sleeps just when no stream gave anything, so that waiting does not spin and a flowing
        // stream is not slowed.
        if (!gotBytes) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int Host::PullToEnd(unsigned maxBytes)
{
    // The condition is that all streams are over, so false can only mean that the deadline passed.
    if (!PullUntil([this] { return AllOver(); }, maxBytes)) return DASH_OK;
    for (const Stream& stream : m_streams)
        if (stream.result != DASH_END_OF_STREAM) return stream.result;
    return DASH_END_OF_STREAM;
}

bool Host::AllOver() const
{
    return std::all_of(m_streams.begin(), m_streams.end(), [](const Stream& s) { return s.result != DASH_OK; });
}

Samples Host::SamplesOf(DashStreamType type) const
{
    const std::string_view bytes = Bytes(type);
    const bool ended = Result(type) == DASH_END_OF_STREAM;
    // An ended stream is parsed uncut, so that a broken tail is noticed. One still running may
    // stop in mid-fragment and is cut after its last whole 'mdat'.
    return testsupport::ExtractSamples(ended ? bytes : bytes.substr(0, EndOfLast("mdat", bytes)));
}

std::string_view Host::UnfinishedMediaData(DashStreamType type) const
{
    const std::string_view bytes = Bytes(type);
    const size_t fragmentEnd = EndOfLast("moof", bytes);
    // A last 'moof' that ends behind the last whole 'mdat' is still waiting for its data.
    if (fragmentEnd <= EndOfLast("mdat", bytes)) return {};
    // With the 'moof' ending at 700 and 1000 bytes pulled, the view starts at 708 and has 292
    // bytes. At 703 bytes the header itself is incomplete, and the minimum keeps substr within
    // range.
    return bytes.substr(std::min(fragmentEnd + kHeaderBytes, bytes.size()));
}

void Host::OnEvent(int code, int param, long long value, void* data, void* host)
{
    HostEvent event;
    event.code = code;
    event.param = param;
    event.value = value;
    event.thread = std::this_thread::get_id();
    event.hasData = data != nullptr;
    if (data) TakeData(data, event);

    Host& self = *static_cast<Host*>(host);
    // Called before the lock is taken, so a listener may call Events() without a deadlock; the
    // current event is not in that list yet.
    if (self.m_listener) self.m_listener(event);
    const std::lock_guard guard(self.m_eventLock);
    self.m_events.push_back(std::move(event));
}

std::vector<HostEvent> Host::Events() const
{
    const std::lock_guard guard(m_eventLock);
    return m_events;
}

std::vector<HostEvent> Host::Events(DashEventCode code) const
{
    std::vector<HostEvent> events;
    // Events() returns a copy, so moving out of it leaves the stored events intact.
    for (HostEvent& event : Events())
        if (event.code == code) events.push_back(std::move(event));
    return events;
}

void Host::Forget()
{
    // Swapping with an empty string releases the memory, which clear() need not do. The results
    // stay, so an ended stream still counts as ended.
    for (Stream& stream : m_streams) std::string().swap(stream.bytes);
    const std::lock_guard guard(m_eventLock);
    std::vector<HostEvent>().swap(m_events);
}

}  // namespace e2e
