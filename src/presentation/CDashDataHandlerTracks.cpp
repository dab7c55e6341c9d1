// What the presentation is made of, the choice of tracks and Representations, and the lists that describe them.
#include <algorithm>

#include "presentation/AttributeRecords.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/DashUrlUtil.h"
#include "util/HostMemory.h"

namespace dashengine {

using Dashcommon::LockGuard;

namespace {

// The host opens the path it is given, so a remote manifest must not name a local file or any other scheme with it.
std::string SubtitleForHost(const std::string& url, const std::string& manifestUrl)
{
    // An empty path passes straight through, since it names nothing for the host to open.
    if (url.empty() || Dashcommon::MayNameForHost(url, manifestUrl)) return url;
    DASH_LOG("the external subtitle [%s] is not handed out: only http, https, or a file named by a local manifest",
             Dashcommon::MaskSecrets(url).c_str());
    // The refusal looks the same as a manifest without a subtitle file: GetExSubtitlePath then
    // answers true with a null path, so playback goes on without the subtitle.
    return {};
}

}  // namespace

// Looks only at the first Period, so a type that first appears in a later one is not marked here.
// The flags are only ever raised in this method, and the result is true even when no track was
// found; leavesNothingToPlay tells that case apart.
bool CDashDataHandler::getStreamGlobalInfo()
{
    LockGuard guard(m_lock);
    if (!m_mpdContainer.m_periods.empty()) {
        for (const auto& set : m_mpdContainer.m_periods.front()->m_adaptationSets) {
            // Only the first Representation of a subtitle set is used, and where several sets name
            // a file the last one replaces those before it.
            if (set->m_streamType == StreamType::SubtitleFile && !set->m_representations.empty()) {
                SegmentInfo file;
                set->m_representations.front()->getInitialization(file);
                SetExSubtitlePath(SubtitleForHost(file.m_url, getMpdBaseUrl()));
            } else if (Track* track = m_tracks.Find(set->m_streamType)) {
                // Only a set that the engine plays tells the container kind; a subtitle file or thumbnails have none.
                if (!set->m_representations.empty()) m_systemType = set->m_systemType;
                track->contained = true;
                m_hasValidTrack = true;
            }
        }
    }
    if (!m_hasValidTrack) DASH_LOG("NO valid track found in this mpd");
    return true;
}

// With no valid track an on-demand presentation has nothing to play. A live one gets the benefit
// of the doubt while its Period list is empty, or its first Period has no sets and had no video
// filtered out, because a refresh may still bring some. Sets that are there but not playable, or
// video that was filtered out entirely, settle it as true.
bool CDashDataHandler::leavesNothingToPlay() const
{
    LockGuard guard(m_lock);
    if (m_hasValidTrack) return false;
    const auto& periods = m_mpdContainer.m_periods;
    return !isLive() ||
           (!periods.empty() && (!periods.front()->m_adaptationSets.empty() || periods.front()->m_allVideoFiltered));
}

bool CDashDataHandler::Contains(StreamType type) const
{
    LockGuard guard(m_lock);
    const Track* track = m_tracks.Find(type);
    return track && track->contained;
}

// Every listed type must be present exactly when it is the one asked for. For Audio, a
// presentation with audio and text fails at Text, where Contains is true but the comparison with
// the asked type is false. Contains takes m_lock again under this guard, so the lock has to be
// recursive.
bool CDashDataHandler::containsOnly(StreamType type) const
{
    LockGuard guard(m_lock);
    return std::all_of(kVideoAudioText.begin(), kVideoAudioText.end(),
                       [&](StreamType each) { return Contains(each) == (each == type); });
}

void CDashDataHandler::SetExSubtitlePath(const std::string& path)
{
    LockGuard guard(m_lock);
    m_exSubtitlePath = path;
    DASH_LOG("the external subtitle is %s", Dashcommon::MaskSecrets(path).c_str());
}

// True with a null path means that there is no subtitle; false means that the copy could not be
// allocated. On success the text is released to the caller, who then owns it.
bool CDashDataHandler::GetExSubtitlePath(char** out) const
{
    LockGuard guard(m_lock);
    *out = nullptr;
    if (m_exSubtitlePath.empty()) return true;
    *out = Dashcommon::MakeHostText(m_exSubtitlePath).release();
    if (!*out) DASH_LOG("malloc failed in GetExSubtitlePath");
    return *out != nullptr;
}

// The Period whose sets the host is shown.
const Period* CDashDataHandler::listedPeriod(const CDashStream& of) const
{
    // Before a stream has a Period the newest one in the manifest stands in. With no Periods at
    // all the result is null, which the list builders are handed as it is.
    if (of.getCurPeriod() || m_mpdContainer.m_periods.empty()) return of.getCurPeriod();
    return m_mpdContainer.m_periods.back().get();
}

// A type without a stream yields a null list and still kErrNone, so callers must test the list and
// not the return code.
int CDashDataHandler::GetStreamAttribute(_StreamAttributes** list, StreamType type) const
{
    LockGuard guard(m_lock);
    DASH_LOG("getStreamAttribute [%d]", static_cast<int>(type));
    const CDashStream* found = getStreamByType(type);
    *list = found ? ListRepresentations(*found, type) : nullptr;
    return kErrNone;
}

int CDashDataHandler::GetStreamAttributeEx(_StreamAttributes** list, StreamType type) const
{
    LockGuard guard(m_lock);
    DASH_LOG("getStreamAttributeEx [%d]", static_cast<int>(type));
    const CDashStream* found = getStreamByType(type);
    *list = found ? ListTracks(listedPeriod(*found), *found, type) : nullptr;
    return kErrNone;
}

int CDashDataHandler::GetStreamAttributeAll(_StreamInfos** list, StreamType type) const
{
    LockGuard guard(m_lock);
    DASH_LOG("getStreamAttributeAll [%d]", static_cast<int>(type));
    const CDashStream* found = getStreamByType(type);
    *list = found ? ListTracksInFull(listedPeriod(*found), *found, type) : nullptr;
    return kErrNone;
}

// On failure the out pointer is left untouched; on success the record passes to the caller.
bool CDashDataHandler::GetPrftInfo(_PrftInfos** out) const
{
    LockGuard guard(m_lock);
    auto record = Dashcommon::MakeHostRecord<_PrftInfos>();
    if (!record) {
        DASH_LOG("malloc error, curPrftInfo incompleted");
        return false;
    }
    const auto wallClockTime = [this](StreamType type) {
        const Representation* current = stream(type).getCurRepresentation();
        // A stream without a current Representation reports kAbsentTime, which keeps it distinct
        // from a real time of zero.
        return current ? current->m_producerReferenceTime.m_wallClockTime : kAbsentTime;
    };
    *record = {wallClockTime(StreamType::Video), wallClockTime(StreamType::Audio), wallClockTime(StreamType::Text)};
    *out = record.release();
    return true;
}

void CDashDataHandler::getStreamInfos(std::vector<Dashcommon::bs_streaminfo_t>& out, StreamType type) const
{
    LockGuard guard(m_lock);
    if (const CDashStream* found = getStreamByType(type)) found->getStreamInfos(out);
}

uint32_t CDashDataHandler::GetStreamBitrate(uint32_t index, StreamType type) const
{
    LockGuard guard(m_lock);
    // The index counts the sorted Representations. The count is 0 for a type without a stream, so
    // this one test also keeps stream(type) from being reached for it.
    return index < GetStreamCount(type) ? stream(type).getSortedRepresentations()[index]->m_bandwidth : 0;
}

uint32_t CDashDataHandler::GetStreamCount(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? static_cast<uint32_t>(found->getSortedRepresentations().size()) : 0;
}

int CDashDataHandler::GetCurrentStreamIndex(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? found->getStreamIndex() : Dashcommon::kNoStreamIndex;
}

void CDashDataHandler::SetCurrentStreamIndex(int index, StreamType type)
{
    LockGuard guard(m_lock);
    if (CDashStream* found = getStreamByType(type)) found->setStreamIndex(index);
}

bool CDashDataHandler::UpdatePlaceHolderBitrate()
{
    LockGuard guard(m_lock);
    for (StreamType type : {StreamType::Video, StreamType::Audio}) {
        if (!Contains(type)) continue;
        DASH_LOG("STREAM_%s curstream [%d] m_bitrateSwitcher [%p]", StreamTypeName(type), stream(type).getStreamIndex(),
                 static_cast<void*>(m_bitrateSwitcher));
        // The bandwidth is unsigned and the switcher takes an int, so a value such as 3000000000
        // is held at the int maximum instead of turning negative.
        const uint32_t bitrate = stream(type).getCurRepresentationBandwidth();
        m_bitrateSwitcher->SetPlaceHolderBitrate(Dashcommon::SaturateCast<int>(bitrate), type);
    }
    return true;
}

// Only records the choice; setUpStreams applies it at the next positioning. Without a Period start
// the choice is tied to the first Period that choiceIn is asked about.
void CDashDataHandler::updateTrack(StreamType type, int trackIndex, int repIndex, std::optional<int64_t> periodStartMs)
{
    LockGuard guard(m_lock);
    DASH_LOG("type[%d],updateTrack [%d] [%d]", static_cast<int>(type), trackIndex, repIndex);
    Track* track = m_tracks.Find(type);
    if (!track) return;
    track->trackIndex = trackIndex;
    track->repIndex = repIndex;
    track->choicePeriodStartMs = periodStartMs;
    if (type == StreamType::Text) setSubtitleIndex(trackIndex);
}

// An index counts the sets of one Period: in another, the stream takes what the preferences choose there.
std::pair<int, int> CDashDataHandler::choiceIn(const Period* period, StreamType type)
{
    Track& track = m_tracks[type];
    if (!period) return {track.trackIndex, track.repIndex};
    if (!track.choicePeriodStartMs) track.choicePeriodStartMs = period->m_start;
    // The stored choice is not overwritten by a visit elsewhere. With track 2 chosen in the Period
    // at 0 ms, landing in the one at 60000 ms gives the preferred track there, and seeking back to
    // the first gives track 2 again.
    if (*track.choicePeriodStartMs == period->m_start) return {track.trackIndex, track.repIndex};
    return {preferredTrack(*period, type), kDefaultChoice};
}

// Without a preference that matches, the main or first set, as each later Period has always begun: hosts rely on it.
int CDashDataHandler::preferredTrack(const Period& period, StreamType type) const
{
    // Video does not go through the preferences at all.
    if (!m_trackPreferences || type == StreamType::Video) return kDefaultChoice;
    TrackRequest none;
    Preselections preselections;
    // The request is a blank one and the preselections are local and dropped afterwards, so asking
    // here leaves the handler's own state unchanged.
    const PreferredTracks chosen =
        ChooseTracks(&period, period.m_start, m_trackPreferences->trackPreferences(), false, none, preselections);
    const std::optional<TrackPick>& pick = type == StreamType::Audio ? chosen.audio : chosen.text;
    return pick ? pick->trackIndex : kDefaultChoice;
}

}  // namespace dashengine
