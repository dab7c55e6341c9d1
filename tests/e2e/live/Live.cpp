/*
 * Publishes a channel on the origin, pulls the host's streams and compares what came out with what
 * the origin made. Open() hands the published address to the host and has to come first, as
 * positions and samples are then asked of that host. The functions that play drive the streams by
 * pulling, and turn a miss into a failure that describes both streams and the origin's refusals.
 * PlaysOut() ends the channel, so whatever needs it live has to be checked before. TearDown() goes
 * through the events that the host still holds.
 */
#include "e2e/live/Live.h"

#include <utility>

namespace e2e {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;
using testing::PrintToString;

LivePresentation Channel(LiveAddressing addressing)
{
    // Video is set 0 and audio set 1; tests that change one of them rely on this order.
    return {{LivePeriod{SetsOf({kLiveVideo, kLiveAudio}), "first"}}, addressing};
}

std::string Scheme(const std::string& uri, const std::string& value)
{
    return Attribute("schemeIdUri", uri) + Attribute("value", value);
}

std::string WithMpdAttribute(std::string manifest, const std::string& name, const std::optional<std::string>& value)
{
    const size_t mpdEnd = manifest.find('>', manifest.find("<MPD"));
    // The search stops at the end of the MPD tag, so attributes of its children stay as they are.
    // The leading space keeps a name from matching the tail of a longer one.
    const size_t at = manifest.substr(0, mpdEnd).find(" " + name + "=\"");
    // The 3 skips the space, the equals sign and the opening quote. Erasing comes before
    // inserting, or the attribute would stand there twice.
    if (at != std::string::npos) manifest.erase(at, manifest.find('"', at + name.size() + 3) + 1 - at);
    if (value) manifest.insert(manifest.find(' ', manifest.find("<MPD")), Attribute(name, *value));
    return manifest;
}

int Live::Open(const LivePresentation& presentation, const std::string& suffix, LiveClock clock)
{
    return host->Open(live.Publish(presentation, clock) + suffix);
}

AssertionResult Live::PlaysTo(int64_t timeMs)
{
    const auto hasReached = [&](DashStreamType type) {
        const Samples samples = host->SamplesOf(type);
        // The end of the last sample counts: one that begins at 960 and lasts 40 reaches 1000.
        return !samples.empty() && static_cast<int64_t>(samples.back().decodeTime + samples.back().duration) >= timeMs;
    };
    size_t seenBytes = 0;
    const auto bothHaveReached = [&] {
        const size_t bytes = host->Bytes(kVideo).size() + host->Bytes(kAudio).size();
        // The samples are looked at only when the number of bytes has changed since the last call.
        // The exchange stands first so that the number is stored each time.
        return std::exchange(seenBytes, bytes) != bytes && hasReached(kVideo) && hasReached(kAudio);
    };
    if (host->PullUntil(bothHaveReached)) return AssertionSuccess();
    return Failure("playback did not reach " + std::to_string(timeMs));
}

AssertionResult Live::PlaysUntilEvent(DashEventCode code, size_t count)
{
    if (host->PullUntil([&] { return host->Events(code).size() >= count; })) return AssertionSuccess();
    return Failure("event " + std::to_string(code) + " did not come");
}

AssertionResult Live::Plays(DashStreamType type, const Stretches& expected)
{
    if (host->PullToEnd() != DASH_END_OF_STREAM) return Failure("playback did not end regularly");
    if (Played(type) != expected) return Failure("expected " + PrintToString(expected));
    return live.Refusals().empty() ? AssertionSuccess() : Failure("segments were refused");
}

AssertionResult Live::PlaysOut()
{
    // Expects one unbroken stretch of the tracks "v" and "a", so a test whose video may switch
    // tracks has to compare by itself.
    const int64_t startMs = StartMs(), endMs = live.End();
    const AssertionResult video = Plays(kVideo, {{kLiveVideo.id, startMs, endMs}});
    return video ? Plays(kAudio, {{kLiveAudio.id, startMs, endMs}}) : video;
}

AssertionResult Live::Failure(const std::string& what) const
{
    AssertionResult failure = AssertionFailure() << what << " at " << live.NowMs();
    for (DashStreamType type : kStreamTypes)
        failure << "\n  stream " << type << " answers " << host->Result(type) << " after "
                << PrintToString(Played(type));
    return failure << "\n  refused: " << PrintToString(live.Refusals());
}

void Live::OnRequest(const std::string& text, std::function<void(const Request&, Response&)> change)
{
    // The hook outlives this call, so it keeps its own copies of the text and the function.
    live.SetHook([text, change](const Request& request, Response& response) {
        if (request.path.find(text) != std::string::npos) change(request, response);
    });
}

void Live::TearDown()
{
    for (const HostEvent& event : host->Events()) {
        if (event.code == DASH_EVENT_VARIANT_INFO) continue;  // which comes on either
        const bool belongsToHost = event.code == DASH_EVENT_NEW_BITRATE || event.code == DASH_EVENT_LOW_LATENCY ||
                                   event.code == DASH_EVENT_PRESELECTION_INFO || event.code == DASH_EVENT_ANCHOR_TIME;
        // Checks both ways: the four codes above must come on the test's own thread, and the
        // others must not.
        EXPECT_EQ(event.thread == std::this_thread::get_id(), belongsToHost) << "the thread of event " << event.code;
    }
}

void PrintTo(const HostEvent& event, std::ostream* out)
{
    *out << "event " << event.code << " param " << event.param << " value " << event.value << " " << event.bytes;
}

}  // namespace e2e
