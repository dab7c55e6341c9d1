// Loading the manifest and what it refers to, and merging its refreshes while the streams play on.
#include <algorithm>
#include <utility>

#include "mpd/parser/MpdParser.h"
#include "presentation/CDashDataHandler.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"
#include "util/DashUrlUtil.h"
#include "util/HostMemory.h"

namespace dashengine {

using Dashcommon::LockGuard;
using Dashcommon::MaskSecrets;

namespace {

const UTCTiming* FirstSupportedTiming(const MpdContainer& mpd)
{
    for (const UTCTiming& timing : mpd.m_utcTimings) {
        if (timing.m_type != EUTCTimingType::NotSupported) return &timing;
    }
    return nullptr;
}

std::string ResolveAgainstManifest(const std::string& mpdUrl, const std::string& reference)
{
    if (!Dashcommon::isRelative(reference)) return reference;
    std::string url = Dashcommon::UrlResolve(mpdUrl, reference);
    DASH_LOG("base url %s related url is updated to %s", MaskSecrets(mpdUrl.substr(0, mpdUrl.rfind('/') + 1)).c_str(),
             MaskSecrets(url).c_str());
    return url;
}

// Without a start in time a live presentation has no edge to join, and would wait for one for ever. A refresh keeps the
// start that the presentation has, so it needs one of its own only where the presentation has none.
bool CanBePlaced(const MpdContainer& mpd, int64_t heldStart = kAbsentTime)
{
    if (!mpd.m_type || heldStart != kAbsentTime || mpd.m_availabilityStartTime != kAbsentTime) return true;
    DASH_LOG("a dynamic MPD without a usable availabilityStartTime");
    return false;
}

}  // namespace

// Runs without the lock, so that the host's queries need not wait for a long manifest.
bool CDashDataHandler::parseManifest(MpdContainer& container, const std::string& mpdUrl, const std::string& text) const
{
    container.m_codecInfo = m_codecInfo;
    return mpdparser::mpdparser_parse_mpdstr(container, mpdUrl, text);
}

bool CDashDataHandler::loadMPD(const std::string& mpdUrl, const Dashcommon::IArrayBuffer* buffer)
{
    MpdContainer container;
    const bool parsed = buffer && parseManifest(container, mpdUrl, buffer->GetString()) && CanBePlaced(container);

    LockGuard guard(m_lock);
    startPresentation(std::move(container));
    checkIfAllVideoFilteredOut();
    return parsed;
}

bool CDashDataHandler::mpdPostProcess()
{
    LockGuard guard(m_lock);
    const bool accepted = m_mpdContainer.postProcess();
    for (Track& track : m_tracks) track.stream->onMpdFetched();
    if (!OnTEMIEvent()) DASH_LOG("OnTEMIEvent failed");
    return accepted;
}

bool CDashDataHandler::reloadMPD(const std::string& mpdUrl, const std::string& text, bool* videoTainted,
                                 bool* audioTainted, bool* textTainted, bool* utcTimingChanged, bool* typeChanged,
                                 bool fetched)
{
    DASH_LOG("reloadMPD START");
    MpdContainer newer;
    if (!parseManifest(newer, mpdUrl, text)) {
        DASH_LOG("mpdparser_parse_mpdstr failed");
        return false;
    }
    // The answers are parsed without the lock, as the manifest is.
    newer.resolveKnownXlinks(knownXlinkAnswers(newer));
    if (!newer.m_externalXlinks.empty()) DASH_LOG("the refresh waits for %zu xlinks", newer.m_externalXlinks.size());

    LockGuard guard(m_lock);
    if (!CanBePlaced(newer, m_mpdContainer.m_availabilityStartTime)) return false;
    if (!announceMrsUrl(newer.m_mrsUrl)) return false;
    if (!newer.postProcess()) {
        DASH_LOG("postProcess failed");
        return false;
    }
    // Every stream rejoins a restarted timeline at its live edge.
    const bool restarted = isRestartedBy(newer);
    if (!m_mpdContainer.updateWithNewMpd(newer, videoTainted, audioTainted, textTainted, utcTimingChanged,
                                         typeChanged)) {
        DASH_LOG("updateWithNewMpd failed");
        return false;
    }
    // What an earlier text linked to and this one no longer does is not fetched any more.
    m_mpdContainer.m_externalXlinks = std::move(newer.m_externalXlinks);
    for (Track& track : m_tracks) {
        if (fetched) track.stream->onMpdFetched();
        if (!restarted) track.stream->followPeriod();
    }
    m_mpdContainer.forgetSegmentsBefore(earliestNeededMs());
    m_mpdContainer.forgetOldPeriodsBefore(earliestPlayedPeriodStartMs());
    // The streams follow the merged manifest even when the host could not be told of it.
    const bool announced = announceRefresh(*typeChanged);
    // A live edge placed on the manifest held is placed again on this one.
    const bool awaited = fetched && std::any_of(m_tracks.begin(), m_tracks.end(), [](const Track& track) {
                             return track.contained && track.stream->awaitsCurrentManifest();
                         });
    continueAfterRefresh({{*videoTainted, *audioTainted, *textTainted}}, restarted || awaited);
    if (!announced) return false;
    DASH_LOG("reloadMPD END");
    checkIfAllVideoFilteredOut();
    return true;
}

// The comparison is with the first manifest's URL, so a changed one is announced at every refresh.
bool CDashDataHandler::announceMrsUrl(const std::string& mrsUrl)
{
    if (mrsUrl == m_mpdContainer.m_mrsUrl) return true;
    auto copy = Dashcommon::MakeHostText(Dashcommon::MaskPasswords(mrsUrl));
    if (!copy) {
        DASH_LOG("No free space when malloc for mrs URL !");
        return false;
    }
    DASH_LOG("mrs URL changed to %s", MaskSecrets(mrsUrl).c_str());
    m_playerSupport->OnEvent(EVENT_MRS_URL, 0, 0, std::move(copy));
    return true;
}

// A restarted timeline may link alike to other content, as the next encoder's advertisements.
XlinkAnswers CDashDataHandler::knownXlinkAnswers(const MpdContainer& newer) const
{
    LockGuard guard(m_lock);
    return isRestartedBy(newer) ? XlinkAnswers{} : m_mpdContainer.m_xlinkAnswers;
}

bool CDashDataHandler::isRestartedBy(const MpdContainer& newer) const
{
    return !newer.m_periods.empty() && m_mpdContainer.isRestartedBy(newer);
}

bool CDashDataHandler::announceRefresh(bool typeChanged)
{
    // The host hears of the Periods once the remote ones are in.
    if (m_mpdContainer.m_externalXlinks.empty() && !OnTEMIEvent()) {
        DASH_LOG("OnTEMIEvent failed");
        return false;
    }
    CheckAndInfoCSS_CII();
    if (!m_hasValidTrack) getStreamGlobalInfo();
    if (typeChanged && !isLive()) {
        m_liveToVodMode = true;
        DASH_LOG("m_liveToVodMode set to be true ");
    }
    DASH_LOG("the manifest was refreshed, the host should check its streams");
    m_playerSupport->OnEvent(EVENT_CHECK_STREAMS, 0, 0, nullptr);
    return true;
}

void CDashDataHandler::continueAfterRefresh(const PerType<bool>& tainted, bool rejoin)
{
    const bool somePlaceIsLost = std::any_of(m_tracks.begin(), m_tracks.end(), [](const Track& track) {
        return track.contained && !track.stream->isEndOfStream() && !track.stream->getCurPeriod();
    });
    if (rejoin || somePlaceIsLost) {
        rejoinLiveEdge();
        return;
    }
    for (StreamType type : kVideoAudioText) {
        if (!Contains(type)) continue;
        if (tainted[type]) {
            if (type == StreamType::Text) DASH_LOG("m_textStream->onRepresentationTainted");
            stream(type).onRepresentationTainted();
        }
        stream(type).resume();
    }
}

// As a seek to the live edge, but what is buffered stays, and so does a stream's end.
void CDashDataHandler::rejoinLiveEdge()
{
    PerType<bool> ended;
    PerType<bool> failed;
    for (StreamType type : kVideoAudioText) {
        ended[type] = stream(type).isEndOfStream();
        failed[type] = stream(type).endsInFailure();
    }

    beginAnew();
    m_reopenFlag = true;
    setTimeWithWallclock(kAbsentTime);
    takeTimeLineStartFromStreams();
    for (StreamType type : kVideoAudioText) {
        // The host may have been told of that end, and would not pull the stream again.
        if (ended[type]) stream(type).keepEnd(failed[type]);
        // As after a seek to the edge, running out before any media there means that the manifest offers none.
        stream(type).oweMediaHere();
    }
}

void CDashDataHandler::updateTotalDuration(int64_t durationMs)
{
    LockGuard guard(m_lock);
    DASH_LOG("updateTotalDuration %" PRId64 " ms", durationMs);
    m_mpdContainer.m_mediaPresentationDuration = durationMs;
    m_mpdContainer.postProcess();
}

void CDashDataHandler::updateBaseURLs(const std::vector<BaseURLType>& states)
{
    LockGuard guard(m_lock);
    m_mpdContainer.updateBaseURLs(states);
}

void CDashDataHandler::updateMpdBaseUrl(const std::string& url)
{
    DASH_LOG("update MPD base url %s", MaskSecrets(url).c_str());
    LockGuard guard(m_urlLock);
    m_mpdBaseUrl = url;
}

std::string CDashDataHandler::getMpdBaseUrl() const
{
    LockGuard guard(m_urlLock);
    return m_mpdBaseUrl;
}

bool CDashDataHandler::checkIfUTCTimingContained() const
{
    return FirstSupportedTiming(*viewMpd()) != nullptr;
}

void CDashDataHandler::getUTCTimingInfo(EUTCTimingType& type, std::string& value) const
{
    const MpdView mpd = viewMpd();
    const UTCTiming* timing = FirstSupportedTiming(*mpd);
    if (!timing) return;
    type = timing->m_type;
    value = type == EUTCTimingType::Direct ? timing->m_value : ResolveAgainstManifest(getMpdBaseUrl(), timing->m_value);
}

bool CDashDataHandler::checkIfXlinkContained() const
{
    return !viewMpd()->m_externalXlinks.empty();
}

void CDashDataHandler::getXlinkURL(std::string& url, std::string* place) const
{
    const MpdView mpd = viewMpd();
    if (mpd->m_externalXlinks.empty()) return;
    url = ResolveAgainstManifest(getMpdBaseUrl(), mpd->m_externalXlinks.front().getURL());
    if (place) *place = mpd->placeOf(mpd->m_externalXlinks.front());
}

void CDashDataHandler::loadXlink(const std::string& text, const std::string& place)
{
    LockGuard guard(m_lock);
    if (place.empty()) return m_mpdContainer.loadXlink(text);
    m_mpdContainer.takeXlinkAnswer(place, text);
}

void CDashDataHandler::forceEraseTheFailLink(const std::string& place)
{
    LockGuard guard(m_lock);
    if (place.empty()) return m_mpdContainer.forceEraseTheFailLink();
    m_mpdContainer.takeXlinkAnswer(place, std::nullopt);
}

bool CDashDataHandler::isDVBdash() const
{
    return Dashcommon::ContainsText(viewMpd()->m_profiles, "dvb:dash");
}

}  // namespace dashengine
