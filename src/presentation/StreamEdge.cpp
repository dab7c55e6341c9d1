#include "presentation/StreamEdge.h"

namespace dashengine {

// In this order: the presentation's end; a position that has left the window; a refresh that lost the timeline; a
// Period that may still grow; a Period entered in play that offered nothing; what follows the Period.
EdgeStep DecideEdge(const EdgeFacts& facts)
{
    const bool owes = (facts.owesPeriodMedia || facts.owesPlacedMedia) && !facts.subtitles;
    const EdgeStep end = owes ? EdgeStep::Fail : EdgeStep::End;
    // Where the manifest names no end the service goes on without the stream, which an end would hide.
    const EdgeStep stop = facts.namesEnd ? end : EdgeStep::Fail;

    if (facts.pastEnd) return end;
    if (facts.leftWindow) return EdgeStep::LeftWindow;
    // Short of the end, whatever end the manifest names: the media due at the position is missing.
    if (facts.lostReach) return EdgeStep::Fail;
    if (!facts.periodOver) return facts.silent ? stop : EdgeStep::AwaitRefresh;
    // Moving on would hide that this Period offered none of the media due there.
    if (facts.owesPeriodMedia && !facts.subtitles && facts.liveTimeline) return EdgeStep::Fail;
    switch (facts.following) {
    case Following::Period:
        return EdgeStep::NextPeriod;
    case Following::AwaitedLink:
        return EdgeStep::AwaitRemotePeriod;
    case Following::Nothing:
        break;
    }
    if (!facts.dynamic || facts.finalManifest) return end;
    return facts.silent ? stop : EdgeStep::AwaitRefresh;
}

const char* NameOf(EdgeStep step)
{
    constexpr const char* kNames[] = {"next period", "await refresh", "await remote period",
                                      "end",         "fail",          "left window"};
    return kNames[static_cast<int>(step)];
}

}  // namespace dashengine
