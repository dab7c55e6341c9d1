// An origin that publishes a live presentation by its own clock, and refuses segments that are early or have expired.
// Everything is found under any folder, so that it can stand for several BaseURLs or for a proxy.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <ostream>

#include "e2e/harness/LivePresentation.h"
#include "support/Origin.h"

namespace e2e {

struct LiveClock {
    int64_t ageSec = 100;   // of the presentation when it is published; negative for a start in the future
    int64_t offsetSec = 0;  // from this machine's clock
};

// Samples of one track that follow each other without a gap or a repeat.
struct Stretch {
    std::string trackId;
    int64_t startMs = 0;
    int64_t endMs = 0;

    bool operator==(const Stretch& other) const;
};
std::ostream& operator<<(std::ostream& out, const Stretch& stretch);

// Every operation may be called from any thread at any time, the hook included.
class LiveOrigin {
public:
    // The engine knows the server's clock in whole seconds, so it may be this much out.
    static constexpr int64_t kToleranceMs = 1000;

    LiveOrigin() { SetHook({}); }

    // Answers the manifest's URL.
    std::string Publish(LivePresentation presentation, LiveClock clock = {});
    void Change(const std::function<void(LivePresentation&)>& change);
    // Ends the last Period with the segments being made now, and answers when that is. The manifest says so
    // `lateMs` after that end, by turning static.
    int64_t End(int64_t lateMs = 0);

    int64_t NowMs() const;  // since the presentation became available
    int64_t AvailabilityStartSec() const { return m_availabilityStartSec; }
    void ShiftClock(int64_t seconds) { m_clockOffsetSec += seconds; }

    // The hook gets the answer that the origin would give, and changes what it likes.
    void SetHook(testsupport::Origin::Hook hook);
    // For its log, its rate and further files; its hook is taken.
    testsupport::Origin& Http() { return m_http; }
    // The requests for segments that were early or had expired.
    std::vector<std::string> Refusals() const;

    // Throws when a sample is not one that this origin has published.
    std::vector<Stretch> Identify(const Samples& samples) const;

private:
    void Answer(const testsupport::Request& request, testsupport::Response& response);
    void AnswerLink(const std::string& periodId, testsupport::Response& response);
    void AnswerTrack(const std::string& path, int64_t nowMs, testsupport::Response& response);
    void AnswerSegment(const LiveTrack& track, int64_t startMs, int64_t nowMs, testsupport::Response& response);
    void Refuse(const std::string& path, const char* reason, int64_t nowMs);
    void Produce(const std::vector<std::string>& chunks, int64_t startMs, int64_t durationMs,
                 testsupport::BodyWriter& writer) const;

    std::atomic<int64_t> m_clockOffsetSec{0};
    std::atomic<int64_t> m_availabilityStartSec{0};
    mutable std::mutex m_lock;  // guards the next three
    LivePresentation m_presentation;
    std::map<std::string, Synthetic> m_everPublished;
    std::vector<std::string> m_refusals;
    testsupport::Origin m_http;  // last: its threads use all the rest
};

}  // namespace e2e
