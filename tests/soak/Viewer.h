// A restless host with an engine, a programme and a bad network of its own. What goes wrong fails the current test.
#pragma once

#include <atomic>

#include "soak/BadNetwork.h"
#include "soak/Programme.h"

namespace soak {

class Viewer {
public:
    // The name decides every random choice. Only the timing differs between two runs.
    explicit Viewer(const std::string& name);

    // Answers a line about how it went.
    std::string Run();

private:
    using Clock = std::chrono::steady_clock;

    // How the host reads for a while.
    struct Pace {
        unsigned pullBytes;
        std::chrono::milliseconds rest;  // after each round of pulls
        std::optional<DashStreamType> neglected;
    };

    void Watch();
    bool Open();
    bool Seek();
    // Chooses where to play from, and notes it in m_position.
    e2e::TrackChoice AnyStart();
    // Each answers false when there is no going on.
    bool ReadFor(std::chrono::milliseconds duration);
    bool ReadToEnd();
    bool Read(const Pace& pace, Clock::time_point until);
    bool CheckStreams();

    Pace AnyPace();
    bool IsOver() const;
    // DASH_OK when no stream has failed.
    int Error() const;
    bool IsExcusedByClose(int code) const { return code == DASH_ERROR && m_closing; }

    void Meddle();
    void OnEvent();
    void Close();

    const std::string m_name;
    Dice m_dice;
    const Programme m_programme;
    BadNetwork m_network;
    e2e::Origin m_origin;

    Position m_position;
    Clock::time_point m_lastProgress;
    std::string m_story;
    std::atomic<int> m_events{0};
    std::atomic<bool> m_closing{false};
    e2e::Host m_host;  // last: its callback uses the rest
};

}  // namespace soak
