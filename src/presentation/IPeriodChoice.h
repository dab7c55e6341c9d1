// How the pipeline chooses, by the host's preferences, the set of a type in each Period that a stream enters in play.
#pragma once

#include "mpd/model/MpdPeriod.h"
#include "util/DashTypes.h"

namespace dashengine {

class IPeriodChoice {
public:
    // A track index among the Period's sets of the type, or -1 to leave the choice to the stream. Called with the data
    // handler's lock held.
    virtual int choosePeriodTrack(const Period& period, StreamType type) = 0;

protected:
    ~IPeriodChoice() = default;
};

}  // namespace dashengine
