/*
 * Plays one random programme over a bad network while a second thread disturbs the engine. Run()
 * starts Meddle() on that thread and calls Watch() on its own, which opens, then reads and seeks
 * in turn, and checks the received bytes after each stretch of reading. The playing thread alone
 * uses m_dice, m_position, m_lastProgress and m_story; the threads share the atomic m_closing.
 * Whichever thread reaches Close() first closes the engine, and from then on DASH_ERROR is an
 * accepted result.
 */
#include "soak/Viewer.h"

#include <algorithm>
#include <future>

#include "soak/SideCalls.h"

namespace soak {
namespace {

using namespace std::chrono_literals;
using e2e::kStreamTypes;
using std::to_string;
using std::chrono::milliseconds;

constexpr int kMostSeeks = 8;
// The least rest after a round without bytes, so that a pace with a rest of 0 ms does not spin
// while it waits for data.
constexpr milliseconds kIdleRest = 3ms;

}  // namespace

// Each part gets dice seeded by the name and a suffix of its own, so draws in one do not shift the
// sequence of another.
Viewer::Viewer(const std::string& name)
    : m_name(name),
      m_dice(name + " viewer"),
      m_programme(Dice(name + " programme")),
      m_network(name + " network"),
      m_host([this](const e2e::HostEvent&) { OnEvent(); })
{
    m_origin.SetHook([this](const auto& request, auto& response) { m_network.Spoil(request, response); });
    // Short, so that a stall costs seconds.
    m_host.Set("maxConnectionTimeout", 2);
}

std::string Viewer::Run()
{
    SCOPED_TRACE(m_name + ": " + m_programme.Description());
    std::future<void> meddler = std::async(std::launch::async, [this] { Meddle(); });
    // An exception must not leave this method before Close(): the destructor of the std::async
    // future would wait for Meddle(), whose loop may have no other end than m_closing.
    EXPECT_NO_THROW(Watch()) << m_story;

    // Has to be judged before Close() sets m_closing, which would turn a DASH_ERROR into an
    // excused one. "closed" also covers a viewer that leaves while a stream could still be read.
    const bool failed = Error() != DASH_OK && !IsExcusedByClose(Error());
    const char* outcome = failed ? "error" : IsOver() && Error() == DASH_OK ? "ended" : "closed";
    Close();
    // Waits for the last side call, and for the engine's close if the other thread got there
    // first.
    meddler.get();
    return m_name + " " + outcome + " | " + m_programme.Description() + " | " + to_string(m_network.Faults()) +
           " faults |" + m_story;
}

// Ends in one of two ways: one time in ten it leaves after a short read, otherwise it plays to the
// end. ReadToEnd() also answers true after an excused network error, and half of those cases go on
// to test whether a seek revives playback.
void Viewer::Watch()
{
    if (!Open()) return;
    for (int seeks = m_dice.Between(0, kMostSeeks); seeks > 0; --seeks) {
        const bool goesOn = m_dice.Percent(15) ? ReadToEnd() : ReadFor(milliseconds(m_dice.AnyMagnitude(3000)));
        if (!goesOn || !Seek()) return;
    }
    if (m_dice.Percent(10)) {
        ReadFor(m_dice.UpTo(1000ms));
    } else if (ReadToEnd() && Error() != DASH_OK && m_dice.Percent(50) && Seek()) {
        ReadToEnd();
    }
}

bool Viewer::Open()
{
    const std::string url = m_programme.PublishOn(m_origin);
    for (int failures = 1;; ++failures) {
        // Each attempt draws a new start, so the position and the sets named for a failed attempt
        // must not linger.
        m_position = {};
        m_story += " open";
        const e2e::TrackChoice choice = m_dice.Percent(30) ? AnyStart() : e2e::TrackChoice{};
        const int result = m_host.Open(url, m_position.ms, choice);
        m_lastProgress = Clock::now();
        if (result == DASH_OK) return true;

        m_story += "=" + to_string(result);
        if (IsExcusedByClose(result)) return false;
        // The loop has no limit of its own; the network decides by the code and the number of
        // failures so far whether another attempt is due.
        if (!m_network.ExcusesFailedOpens(result, failures)) break;
    }
    ADD_FAILURE() << "the open failed without cause:" << m_story;
    return false;
}

bool Viewer::Seek()
{
    if (Error() != DASH_OK) m_network.EndOutage();
    m_story += " seek";
    // Needs a statement of its own, because it sets the m_position.ms that the seek passes. Sets
    // named for other stream types by earlier seeks stay in m_position, each with its Period.
    const e2e::TrackChoice choice = AnyStart();
    const int result = m_host.Seek(m_position.ms, choice, m_dice.Percent(10) ? m_dice.OneOf({-4.0f, 2.0f}) : 1.0f);
    // Gives the new position the full deadline before it counts as stalled.
    m_lastProgress = Clock::now();
    EXPECT_TRUE(result == DASH_OK || IsExcusedByClose(result)) << "the seek answers " << result << ":" << m_story;
    return result == DASH_OK;
}

e2e::TrackChoice Viewer::AnyStart()
{
    constexpr int kBeyondTheEndMs = 500;
    m_position.ms = m_dice.Below(m_programme.DurationMs() + kBeyondTheEndMs);
    // Rounds down to a whole second, for example from 7350 to 7000.
    if (m_dice.Percent(30)) m_position.ms -= m_position.ms % 1000;
    m_story += "@" + to_string(m_position.ms);
    if (m_dice.Percent(50)) return {};

    // Braces evaluate their draws from left to right, so one name gives the same choice in every
    // run. Function arguments would have no fixed order.
    const e2e::TrackChoice choice{kStreamTypes[m_dice.Below(kStreamTypes.size())], m_dice.Below(Programme::kMostSets),
                                  m_dice.Between(-1, Programme::kMostRungs)};
    m_position.chosenSets[choice.type] = {choice.trackIndex, m_programme.PeriodAt(m_position.ms)};
    m_story += "/type" + to_string(choice.type) + "/set" + to_string(choice.trackIndex);
    return choice;
}

bool Viewer::ReadFor(milliseconds duration)
{
    return Read(AnyPace(), Clock::now() + duration) && CheckStreams();
}

// The stretches at full pace make sure of an end.
bool Viewer::ReadToEnd()
{
    const Pace fullPace{e2e::Host::kPullBytes, 0ms, std::nullopt};
    while (!IsOver()) {
        const Pace pace = m_dice.Percent(40) ? fullPace : AnyPace();
        if (!Read(pace, Clock::now() + m_dice.UpTo(1000ms))) return false;
    }
    return CheckStreams();
}

// Pulls in rounds until the time is up or no stream is left at DASH_OK, and both count as success.
// Only a stall answers false.
bool Viewer::Read(const Pace& pace, Clock::time_point until)
{
    while (!IsOver() && Clock::now() < until) {
        // The |= does not short-circuit, so a round pulls every running stream but the neglected
        // one, even after another has given bytes.
        bool gotBytes = false;
        for (DashStreamType type : kStreamTypes)
            if (m_host.Result(type) == DASH_OK && type != pace.neglected) gotBytes |= m_host.Pull(type, pace.pullBytes);

        if (gotBytes) m_lastProgress = Clock::now();
        // Bytes from any stream count as progress. The time is kept in a member, so a stall adds
        // up over several short reads.
        if (Clock::now() - m_lastProgress > testsupport::kDeadline) {
            ADD_FAILURE() << "playback stalled:" << m_story;
            return false;
        }
        std::this_thread::sleep_for(gotBytes ? pace.rest : std::max(pace.rest, kIdleRest));
    }
    return true;
}

// Holds each stream against the programme even after an error or a close, since what did arrive
// must still be exact. EXPECT_TRUE does not return, so one bad stream does not hide the others.
bool Viewer::CheckStreams()
{
    if (Error() != DASH_OK) m_story += "=" + to_string(Error());
    bool sound = true;
    for (DashStreamType type : kStreamTypes) {
        const int result = m_host.Result(type);
        const bool allowed = result == DASH_OK || result == DASH_END_OF_STREAM || IsExcusedByClose(result) ||
                             m_network.ExcusesFailedPull(result);
        EXPECT_TRUE(allowed) << "stream " << type << " failed without cause:" << m_story;
        const testing::AssertionResult matches = m_programme.Matches(m_host, type, m_position);
        EXPECT_TRUE(matches) << "in stream " << type << ":" << m_story;
        sound = sound && allowed && matches;
    }
    // After a close there is nothing left to play, however sound the bytes were.
    return sound && !m_closing;
}

Viewer::Pace Viewer::AnyPace()
{
    // 0 ms stands twice among the six rests, which gives it a double share in an even draw.
    Pace pace{static_cast<unsigned>(m_dice.AnyMagnitude(m_programme.LargestSegmentBytes())),
              m_dice.OneOf({0ms, 0ms, 1ms, 10ms, 50ms, 700ms}), std::nullopt};
    if (m_dice.Percent(25)) pace.neglected = kStreamTypes[m_dice.Below(kStreamTypes.size())];
    return pace;
}

// A failed stream counts as over just like an ended one; Error() tells them apart.
bool Viewer::IsOver() const
{
    return std::none_of(kStreamTypes.begin(), kStreamTypes.end(),
                        [this](DashStreamType type) { return m_host.Result(type) == DASH_OK; });
}

int Viewer::Error() const
{
    for (DashStreamType type : kStreamTypes)
        if (const int result = m_host.Result(type); result != DASH_OK && result != DASH_END_OF_STREAM) return result;
    return DASH_OK;
}

// The host's other thread. Now and then it closes the engine under the first one's feet, also during the open.
void Viewer::Meddle()
{
    // Separate dice, because the timing of two threads would otherwise mix their draws.
    Dice dice(m_name + " meddler");
    const Clock::time_point closeAt = dice.Percent(12)
                                          ? Clock::now() + milliseconds(dice.AnyMagnitude(4000)) + dice.UpTo(300ms)
                                          : Clock::time_point::max();
    const milliseconds longestRest = dice.OneOf({2ms, 20ms, 200ms});
    // Already due, so the first round of the loop releases stalls.
    Clock::time_point releaseAt = Clock::now();

    while (!m_closing && Clock::now() < closeAt) {
        MakeSideCall(m_host.Id(), dice);
        // Some stalls end by themselves, and the engine has to end the others.
        if (Clock::now() >= releaseAt) {
            m_origin.ReleaseStalls();
            releaseAt = Clock::now() + dice.OneOf({500ms, 1500ms, 15'000ms});
        }
        std::this_thread::sleep_for(dice.UpTo(longestRest));
    }
    Close();
}

void Viewer::OnEvent()
{
    // The atomic count gives each event its own number and so its own dice, which lets callbacks
    // draw without a lock.
    Dice dice(m_name + " event " + to_string(++m_events));
    if (dice.Percent(30)) MakeSideCall(m_host.Id(), dice);
}

void Viewer::Close()
{
    // The flag goes up before the engine closes, so errors that the close causes are already
    // excused. The later caller returns at once, perhaps while the first is still closing.
    if (m_closing.exchange(true)) return;
    EXPECT_EQ(m_host.Close(), DASH_OK);
}

}  // namespace soak
