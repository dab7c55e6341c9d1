// The rules by which the open, a seek and each Period that a stream enters choose among the audio and subtitle
// AdaptationSets of a Period. Each answers whether it chose, takes a null Period as having no sets, and uses the target
// time for its log lines only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dashengine/DashApi.h"
#include "mpd/model/MpdPeriod.h"
#include "util/HostMemory.h"

namespace dashengine {

// The host's track request, which a rule that chooses overwrites.
struct TrackRequest {
    static constexpr int kNone = -1;

    bool Names(StreamType streamType) const { return type == static_cast<int>(streamType) && trackIndex != kNone; }

    int type = 0;
    int trackIndex = kNone;  // counts only the sets of the type
    int repIndex = kNone;
};

// What the host wishes for, as it stands when a choice is made.
struct TrackPreferences {
    bool audioDescription = false;  // the setting accessibility.audio_description
    std::string audioLang;
    // They apply together, and only in an HbbTV application.
    std::string subtitleMainLang;
    std::string subtitleSubLang;
    bool isHbbTvApp = false;
};

// Where the preferences are kept: the pipeline, which the host's setters reach.
class ITrackPreferences {
public:
    virtual TrackPreferences trackPreferences() const = 0;

protected:
    ~ITrackPreferences() = default;
};

// Those of a Period, fetched for the preferred audio language.
struct Preselections {
    Dashcommon::HostPtr<_PreselectionInfos> infos;
    uint32_t count = 0;
};

struct TrackPick {
    int trackIndex = TrackRequest::kNone;
    int repIndex = TrackRequest::kNone;
};

// A type without a pick is left to the host's request, or to the stream's own choice: the main or first set.
struct PreferredTracks {
    std::optional<TrackPick> audio;
    std::optional<TrackPick> text;
};

// The one choice of the open, the seeks and each Period that a stream enters. Audio description comes first, over the
// host's request too; then, where the request names no audio, the preferred language, through the Period's
// Preselections where it has any (they are left in `preselections`), and failing that, where `bySelectionPriority`, the
// selectionPriority; then, where the request names no subtitles, the subtitle languages.
PreferredTracks ChooseTracks(const Period* period, int64_t targetMs, const TrackPreferences& preferences,
                             bool bySelectionPriority, TrackRequest& request, Preselections& preselections);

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
