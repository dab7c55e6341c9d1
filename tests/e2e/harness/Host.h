// A host player for tests: one engine, driven through the public header, with everything that came out of it.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dashengine/DashApi.h"
#include "support/Mp4Boxes.h"
#include "support/Wait.h"

namespace e2e {

using Samples = std::vector<testsupport::Mp4Sample>;

inline constexpr DashStreamType kVideo = DASH_STREAM_VIDEO;
inline constexpr DashStreamType kAudio = DASH_STREAM_AUDIO;
inline constexpr DashStreamType kSubtitle = DASH_STREAM_SUBTITLE;
inline constexpr std::array<DashStreamType, 3> kStreamTypes = {kVideo, kAudio, kSubtitle};

// One call of the event callback, with a copy of its data in the members that its kind of record has.
struct HostEvent {
    int code = 0;
    int param = 0;
    long long value = 0;
    std::thread::id thread;
    bool hasData = false;

    std::string bytes;  // a text, content-protection data, or an Event's message data
    std::string schemeIdUri;
    std::string schemeValue;
    uint32_t source = 0;  // DashEventSource
    uint32_t eventId = 0;
    std::string periodId;
    int64_t startMs = 0;     // of an Event or a Period
    int64_t endMs = 0;       // of an Event
    int64_t durationMs = 0;  // of a Period
    _VariantData variant{};
    std::vector<_PreselectionInfos> preselections;
};

struct TrackChoice {
    int type = 0;
    int trackIndex = -1;
    int repIndex = -1;
};

// One thread at a time opens, seeks and pulls; any may read the events, close, or call the API with Id().
class Host {
public:
    using Listener = std::function<void(const HostEvent&)>;

    // Throws unless a testsupport::FakeDeviceRoot is in place. The listener runs inside the event callback.
    explicit Host(Listener listener = {});
    ~Host() { Close(); }

    int Id() const { return m_id; }

    // Sets one member of the "streaming" settings.
    void Set(const std::string& name, const std::string& jsonValue) const;
    void Set(const std::string& name, int value) const { Set(name, std::to_string(value)); }

    int Open(const std::string& url, int64_t startMs = 0, TrackChoice choice = {}, float speed = 1);
    // A seek that succeeds forgets what was pulled, but for the initialisation data: a demuxer gets that only once.
    int Seek(int64_t positionMs, TrackChoice choice = {}, float speed = 1);
    // The same through DashStreamSetSpeed.
    int SetSpeed(int64_t positionSec, float speed);
    int Close() const { return DashStreamClose(m_id); }

    static constexpr unsigned kPullBytes = 64 * 1024;

    // One call of DashStreamGetData; answers whether it gave bytes.
    bool Pull(DashStreamType type, unsigned maxBytes = kPullBytes);
    // Pulls the streams in turn until the condition holds. False once all are over without it, or at the deadline.
    [[nodiscard]] bool PullUntil(const std::function<bool()>& holds, unsigned maxBytes = kPullBytes,
                                 std::chrono::milliseconds deadline = testsupport::kDeadline);
    // DASH_END_OF_STREAM when every stream ended, the code of the first that failed, or DASH_OK for a stall.
    [[nodiscard]] int PullToEnd(unsigned maxBytes = kPullBytes);

    // What the last pull of the stream answered.
    int Result(DashStreamType type) const { return Of(type).result; }
    const std::string& Bytes(DashStreamType type) const { return Of(type).bytes; }
    // Those of the whole fragments so far. Throws when the stream is damaged, or has ended inside a fragment.
    Samples SamplesOf(DashStreamType type) const;
    // What has come so far of the payload of an 'mdat' that follows those.
    std::string_view UnfinishedMediaData(DashStreamType type) const;

    std::vector<HostEvent> Events() const;
    std::vector<HostEvent> Events(DashEventCode code) const;

    // Frees the bytes and the events so far, for a playback that is too long to keep. Its samples cannot be read then.
    void Forget();

private:
    struct Stream {
        std::string bytes;
        int result = DASH_OK;
    };

    static void OnEvent(int code, int param, long long value, void* data, void* host);
    Stream& Of(DashStreamType type) { return m_streams.at(type - kVideo); }
    const Stream& Of(DashStreamType type) const { return m_streams.at(type - kVideo); }
    bool AllOver() const;
    int ForgetPulledOn(int seekResult);

    const int m_id;
    const Listener m_listener;
    std::array<Stream, kStreamTypes.size()> m_streams;
    std::vector<char> m_buffer;
    mutable std::mutex m_eventLock;
    std::vector<HostEvent> m_events;
};

// What the box in front of the first fragment after each initialisation tells the demuxer: where the streams start in
// common, and whether a new Period begins there. Of the whole boxes of a stream that may break off anywhere.
struct StartTimes {
    uint64_t fragmentNs = 0;
    uint64_t segmentNs = 0;
    bool periodChanged = false;
};
std::vector<StartTimes> StartTimesIn(std::string_view stream);
bool operator==(const StartTimes& first, const StartTimes& second);
std::ostream& operator<<(std::ostream& out, const StartTimes& times);

// Copies a text that the engine handed over and frees it. NULL gives an empty text.
std::string TakeText(char* text);

}  // namespace e2e
