// The fixture of the live tests. They wait for the origin's clock, so each takes a few seconds and little CPU.
#pragma once

#include "e2e/harness/EndToEnd.h"
#include "e2e/harness/LiveOrigin.h"
#include "e2e/harness/Xml.h"

namespace e2e {

using Stretches = std::vector<Stretch>;

// Where the presentation stands when it is published, unless a test brings its own clock.
inline constexpr int64_t kEdgeMs = LiveClock().ageSec * 1000;

inline const Synthetic kLiveVideo{kVideo, "v", 80'000};
inline const Synthetic kLiveAudio{kAudio, "a", 32'000};

// One endless Period with the video and, in its second set, the audio.
LivePresentation Channel(LiveAddressing addressing = LiveAddressing::Number);

std::string Scheme(const std::string& uri, const std::string& value);

// The manifest with an attribute of its MPD element set to the value, or without it.
std::string WithMpdAttribute(std::string manifest, const std::string& name, const std::optional<std::string>& value);

class Live : public testing::Test {
protected:
    int Open(const LivePresentation& presentation, const std::string& suffix = {}, LiveClock clock = {});

    // What a query answers, which must succeed.
    template <typename Value>
    Value Ask(int (*query)(int, Value*)) const
    {
        Value value{};
        EXPECT_EQ(query(host->Id(), &value), DASH_OK);
        return value;
    }
    // Where the last open or seek has put the streams.
    int64_t StartMs() const { return Ask(DashGetTimeLineStartTime); }

    Stretches Played(DashStreamType type) const { return live.Identify(host->SamplesOf(type)); }
    // Pulls until the video and the audio have come this far.
    testing::AssertionResult PlaysTo(int64_t timeMs);
    testing::AssertionResult PlaysUntilEvent(DashEventCode code, size_t count = 1);
    // Pulls to the end, which must be a regular one, without a segment having been early or expired.
    testing::AssertionResult Plays(DashStreamType type, const Stretches& expected);
    // Ends the channel, and expects all of its video and audio from the start of playback on.
    testing::AssertionResult PlaysOut();

    // Sets the hook of the origin to change its answers for the paths that hold the text.
    void OnRequest(const std::string& text, std::function<void(const Request&, Response&)> change);

    // Checks that every event has come on the thread that belongs to it.
    void TearDown() override;

    testsupport::FakeDeviceRoot device;
    LiveOrigin live;
    std::optional<Host> host{std::in_place};  // to be made again by a test that changes the device's files

private:
    testing::AssertionResult Failure(const std::string& what) const;
};

// For tables whose rows have a `name`.
template <typename Row>
class LiveTable : public Live, public testing::WithParamInterface<Row> {
};

void PrintTo(const HostEvent& event, std::ostream* out);

MATCHER_P2(IsBareEvent, param, value, "")
{
    return arg.param == param && arg.value == value && !arg.hasData;
}

}  // namespace e2e
