/*
 * Picks the audio and the subtitle AdaptationSet of one Period from the accessibility setting, the
 * preferred languages and the sets' own priorities. ChooseTracks runs the rules in order, and the
 * small finders turn a wish into a track index, counted among the sets of one type. Apart from
 * audio description, a rule hands over its result by overwriting the shared TrackRequest, which
 * ChooseTracks copies into a pick at once, before the next rule can write there. A rule that finds
 * nothing leaves the request alone, so the rule after it still sees what the host asked for.
 */
#include "presentation/TrackChoice.h"

#include "mpd/model/MpdContainer.h"
#include "presentation/LanguageCodes.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// The index counts the sets of the wanted type and skips the rest: with video, audio, audio in the
// Period, a match on the last set gives 1, not 2. This is the numbering that TrackRequest and
// TrackPick use.
template <typename Predicate>
std::optional<int> FindTrack(const Period& period, StreamType type, Predicate matches)
{
    int index = 0;
    for (const auto& set : period.m_adaptationSets) {
        if (set->m_streamType != type) continue;
        if (matches(*set)) return index;
        ++index;
    }
    return std::nullopt;
}

// Either may be a prefix of the other, so "en" finds "en-GB" and "eng", and also a set without a language.
std::optional<int> FindLanguage(const Period& period, StreamType type, const std::string& code)
{
    // The first set that passes wins, not the closest match, so the order of the sets in the
    // Period decides between "en" and "en-GB".
    return FindTrack(period, type, [&](const AdaptationSet& set) {
        return StartsWith(set.m_lang, code) || StartsWith(code, set.m_lang);
    });
}

// The first entry of the language with the main role, else the first of the language.
_PreselectionInfos* FindPreselection(_PreselectionInfos* infos, uint32_t count, const std::string& code)
{
    // Kept while the search goes on, because a later entry of the same language may still have the
    // main role. With a count of 0 the loop does not run and the answer is null.
    _PreselectionInfos* first = nullptr;
    for (_PreselectionInfos* info = infos; info != infos + count; ++info) {
        // The test runs one way, unlike FindLanguage: for the code "en" an entry "en-GB" passes,
        // while one that states no language does not.
        if (!StartsWith(info->lang, code)) continue;
        if (StartsWith(info->role, "main")) return info;
        if (!first) first = info;
    }
    return first;
}

// The audio track whose AdaptationSet id is the first number among the components.
std::optional<int> FindComponentTrack(const Period& period, const char* components)
{
    const std::string_view text = components;
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string_view::npos) {
        DASH_LOG("Preselction Components \"%s\" is invalid, i.e. not contain Arabic numerals!", components);
        return std::nullopt;
    }
    // This is an AdaptationSet id, not a track index. If the components start with the number 12
    // and the second audio set has the id 12, the answer is 1.
    const int id = ParseInt32(text.substr(digit));
    const auto track = FindTrack(period, StreamType::Audio,
                                 [&](const AdaptationSet& set) { return set.m_id == static_cast<uint32_t>(id); });
    if (track) {
        DASH_LOG("Preselction Components \"%s\" is matched adaptation set id [%d], selected_track [%d]", components, id,
                 *track);
    } else {
        DASH_LOG("Could not found appropriate adaptationset matched id %d", id);
    }
    return track;
}

// Keeps the marker for an absent time out of the log, where it would read like a real position.
int64_t LoggedTime(int64_t targetMs)
{
    return targetMs == kAbsentTime ? 0 : targetMs;
}

// Writes the two indexes and leaves request.type as it was; `type` goes to the log alone. Call it
// once a track is found, since the old indexes are lost.
void Choose(int trackIndex, StreamType type, int64_t targetMs, const std::string& reason, TrackRequest& request)
{
    request.trackIndex = trackIndex;
    // A representation index counts within one set, so the old one would mean nothing in the newly
    // chosen set.
    request.repIndex = TrackRequest::kNone;
    DASH_LOG("Preselected seekAndPlay targetTime[%" PRId64 "] trackType[%d],UserTrackIndex[%d],UserRepIndex[%d]%s",
             LoggedTime(targetMs), static_cast<int>(type), request.trackIndex, request.repIndex, reason.c_str());
}

// The accessibility setting wins over every other choice of audio, the host's own too.
std::optional<TrackPick> ChooseAudioDescription(const Period* period, bool wanted, int repIndex)
{
    if (!HasPeriod(period)) return std::nullopt;
    DASH_LOG("audio_description[%s]", wanted ? "enable" : "disable");
    if (!wanted) return std::nullopt;

    // The request is not touched on this path: the track goes back in the pick, together with the
    // representation index the caller passed in.
    const std::optional<int> track = FindAudioDescription(*period);
    if (!track) {
        DASH_LOG("Could not found appropriate adaptationset contain Audio description");
        return std::nullopt;
    }
    DASH_LOG("AudioDescription adaptionset id  \"%d\" i", *track);
    return TrackPick{*track, repIndex};
}

// By preselection where the Period has any, else by language; failing that, where asked, by selection priority.
bool ChooseAudio(const Period* period, int64_t targetMs, const std::string& language, bool bySelectionPriority,
                 TrackRequest& request, Preselections& preselections)
{
    bool chosen = false;
    _PreselectionInfos* infos = nullptr;
    // Once the Period yields preselection data, the language rule below is out of play: if no
    // entry fits, what remains is the selection priority, where the caller asked for it.
    if (!language.empty() && MpdContainer::getPreselectionData(period, infos, preselections.count)) {
        // The list now belongs to `preselections`, whether or not an entry fits. The raw pointer
        // used below points into that same list, so the caller can see which entry was marked as
        // selected.
        preselections.infos.reset(infos);
        chosen = ApplyPreselectionInfo(period, targetMs, language, infos, preselections.count, request);
    } else if (!language.empty()) {
        DASH_LOG("Fail to get valid preselection info!");
        preselections.count = 0;
        chosen = ApplyPreferredAudioLang(period, targetMs, language, request);
    }
    return chosen || (bySelectionPriority && ApplySelectPriorForAdaptSet(period, targetMs, StreamType::Audio, request));
}

}  // namespace

PreferredTracks ChooseTracks(const Period* period, int64_t targetMs, const TrackPreferences& preferences,
                             bool bySelectionPriority, TrackRequest& request, Preselections& preselections)
{
    PreferredTracks chosen;
    chosen.audio = ChooseAudioDescription(period, preferences.audioDescription, request.repIndex);
    // The pick is copied out at once because a subtitle rule may write the same fields later. If
    // audio chose 1 and subtitles then choose 0, the picks hold 1 and 0, while the request ends
    // with 0.
    if (!chosen.audio && !request.Names(StreamType::Audio) &&
        ChooseAudio(period, targetMs, preferences.audioLang, bySelectionPriority, request, preselections))
        chosen.audio = TrackPick{request.trackIndex, request.repIndex};

    // An audio rule that chose has written the track index, which then also counts as a choice of subtitles.
    if (preferences.isHbbTvApp && !request.Names(StreamType::Text) && !preferences.subtitleMainLang.empty() &&
        !preferences.subtitleSubLang.empty() &&
        ApplyPreferredSubtitleLang(period, targetMs, preferences.subtitleMainLang, preferences.subtitleSubLang,
                                   request))
        chosen.text = TrackPick{request.trackIndex, request.repIndex};
    return chosen;
}

bool HasPeriod(const Period* period)
{
    if (!period) DASH_LOG("period is NULL!");
    return period != nullptr;
}

std::optional<int> FindAudioDescription(const Period& period)
{
    return FindTrack(period, StreamType::Audio, [](const AdaptationSet& set) { return set.m_hasAudioDescription; });
}

bool ApplyPreselectionInfo(const Period* period, int64_t targetMs, const std::string& language,
                           _PreselectionInfos* infos, uint32_t count, TrackRequest& request)
{
    if (!HasPeriod(period)) return false;
    const auto code = LanguageCodeOf(language);
    if (!code) return false;

    // A preselection counts only if its components also lead to an audio set of this Period; both
    // lookups come before the first write, so a failure leaves the list and the request unchanged.
    _PreselectionInfos* chosen = FindPreselection(infos, count, *code);
    if (!chosen) {
        DASH_LOG("Could not match appropriate preselection for language \"%s\" ", code->c_str());
        return false;
    }
    const auto track = FindComponentTrack(*period, chosen->preselectionComponents);
    if (!track) return false;

    chosen->selected = 1;
    // Logged before the request is overwritten, so the type and track index shown are the earlier
    // ones, and the new track stands in its own field.
    DASH_LOG("Preselected seekAndPlay targetTime[%" PRId64
             "] trackType[%d],UserTrackIndex[%d],UserRepIndex[%d],PreselectedAudioTrackIndex[%d],PreferredLang[%s],"
             "psTag[%u]",
             LoggedTime(targetMs), request.type, request.trackIndex, TrackRequest::kNone, *track, language.c_str(),
             chosen->tag);
    // Unlike Choose, this sets the type as well, so afterwards the request names audio whatever it
    // named before.
    request = {static_cast<int>(StreamType::Audio), *track, TrackRequest::kNone};
    return true;
}

bool ApplyPreferredAudioLang(const Period* period, int64_t targetMs, const std::string& language, TrackRequest& request)
{
    if (!HasPeriod(period)) return false;
    const auto code = LanguageCodeOf(language);
    if (!code) return false;

    const auto track = FindLanguage(*period, StreamType::Audio, *code);
    if (!track) {
        DASH_LOG("Could not found appropriate adaptationset matched language \"%s\"", code->c_str());
        return false;
    }
    Choose(*track, StreamType::Audio, targetMs, ",PreferredLangMain[" + language + "]", request);
    return true;
}

bool ApplyPreferredSubtitleLang(const Period* period, int64_t targetMs, const std::string& mainLanguage,
                                const std::string& subLanguage, TrackRequest& request)
{
    if (!HasPeriod(period)) return false;
    const auto mainCode = LanguageCodeOf(mainLanguage);
    const auto subCode = LanguageCodeOf(subLanguage);
    // Both languages must give a code. If one does not, nothing is chosen, even where the other
    // would have matched a set.
    if (!mainCode || !subCode) return false;

    // The whole Period is searched for the main language first. With subtitle sets "fr" and "en",
    // main "en" and sub "fr", the answer is 1 although "fr" stands earlier.
    auto track = FindLanguage(*period, StreamType::Text, *mainCode);
    if (!track) track = FindLanguage(*period, StreamType::Text, *subCode);
    if (!track) {
        DASH_LOG("Could not found appropriate adaptationset matched language \"%s\" or \"%s\"", mainCode->c_str(),
                 subCode->c_str());
        return false;
    }
    Choose(*track, StreamType::Text, targetMs,
           ",PreferredLangMain[" + mainLanguage + "],PreferredLangSub[" + subLanguage + "]", request);
    return true;
}

bool ApplySelectPriorForAdaptSet(const Period* period, int64_t targetMs, StreamType type, TrackRequest& request)
{
    if (!HasPeriod(period)) return false;

    int index = 0;
    int best = TrackRequest::kNone;
    uint32_t bestPriority = 0;
    for (const auto& set : period->m_adaptationSets) {
        if (set->m_streamType != type) continue;
        // A best priority of 0 gives way to the next set, while above 0 a strictly higher value is
        // needed. Priorities 1, 3, 3 choose index 1; 0, 0, 0 choose index 2.
        if (bestPriority == 0 || bestPriority < set->m_selectionPriority) {
            best = index;
            bestPriority = set->m_selectionPriority;
        }
        ++index;
    }
    // Nothing chosen leaves the request as it was: it may be the host's own choice of another type.
    if (best == TrackRequest::kNone) {
        DASH_LOG("Could not found appropriate adaptationset");
        return false;
    }
    Choose(best, type, targetMs, "", request);
    return true;
}

}  // namespace dashengine
