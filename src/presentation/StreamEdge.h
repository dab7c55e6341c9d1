// What a stream does where the manifest offers it no next segment: moves into the next Period, waits, ends or fails.
#pragma once

namespace dashengine {

enum class EdgeStep {
    NextPeriod,
    AwaitRefresh,       // a refresh may list more of this Period, or a Period after it
    AwaitRemotePeriod,  // the place after this Period waits for its link's answer
    End,                // the host is told that it has had all of the stream
    Fail,               // the host is told that the manifest offers none of what is due
    LeftWindow,         // the host is told that what is due has left the server, as a segment answered 404
};

// What the manifest lists after the stream's Period.
enum class Following {
    Period,
    AwaitedLink,  // a remote Period whose link has not answered yet
    Nothing,
};

// Each is one row of the table in docs/architecture.md.
struct EdgeFacts {
    bool dynamic = false;
    // A live timeline grows through refreshes; any other addressing knows its segments up to the Period's end.
    bool liveTimeline = false;
    bool subtitles = false;  // they may have nothing to say, so they never owe media
    // Where the presentation ends, whatever a refresh may bring: static; a last Period with a duration and no
    // minimumUpdatePeriod; a minimumUpdatePeriod above 24 hours.
    bool finalManifest = false;
    // The manifest names an end: final, or mediaPresentationDuration, or an availabilityEndTime that has come.
    bool namesEnd = false;
    // The position, or the start of the next Period, lies at or after that end.
    bool pastEnd = false;
    // The live timeline goes on only after a gap, and the position lies before the time-shift window's start.
    bool leftWindow = false;
    // The Period has no segment left for the stream, and no refresh may still list one.
    bool periodOver = false;
    Following following = Following::Nothing;
    // The refreshes waited for have brought nothing for longer than the stream waits: the rule on silence, or a few
    // refreshes at the end of a last Period inside a presentation's duration.
    bool silent = false;
    // A refresh has left the position beyond its timeline's reach.
    bool lostReach = false;
    // Entered in play (the next Period, a restarted timeline) and none of the Period's media has come.
    bool owesPeriodMedia = false;
    // Placed by an open or a seek and none of the media after that place has come.
    bool owesPlacedMedia = false;
};

EdgeStep DecideEdge(const EdgeFacts& facts);
const char* NameOf(EdgeStep step);

}  // namespace dashengine
