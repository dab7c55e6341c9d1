// The rules by which a seek chooses among the audio and subtitle AdaptationSets of a Period. Each answers whether it
// chose, takes a null Period as having no sets, and uses the target time for its log lines only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dashengine/DashApi.h"
#include "mpd/model/MpdPeriod.h"

namespace dashengine {

// The host's track request, which a rule that chooses overwrites.
struct TrackRequest {
    static constexpr int kNone = -1;

    bool Names(StreamType streamType) const { return type == static_cast<int>(streamType) && trackIndex != kNone; }

    int type = 0;
    int trackIndex = kNone;  // counts only the sets of the type
    int repIndex = kNone;
};

// The track index of the first audio-description set.
std::optional<int> FindAudioDescription(const Period& period);

// Also marks the chosen entry as selected.
bool ApplyPreselectionInfo(const Period* period, int64_t targetMs, const std::string& language,
                           _PreselectionInfos* infos, uint32_t count, TrackRequest& request);

bool ApplyPreferredAudioLang(const Period* period, int64_t targetMs, const std::string& language,
                             TrackRequest& request);

bool ApplyPreferredSubtitleLang(const Period* period, int64_t targetMs, const std::string& mainLanguage,
                                const std::string& subLanguage, TrackRequest& request);

// The first set of the highest selectionPriority; the last set when none states one.
bool ApplySelectPriorForAdaptSet(const Period* period, int64_t targetMs, StreamType type, TrackRequest& request);

// Logs a null Period.
bool HasPeriod(const Period* period);

}  // namespace dashengine
