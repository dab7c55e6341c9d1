// A manifest from its parse to the requests it leads to, through a data handler driven as the pipeline drives it.
//
// The input is a manifest, the document that its xlinks fetch, a second manifest, and a script. Each step of the script
// is a letter (see Player::Step) and a digit. A live refresh goes as the download manager takes it: the text merged at
// once, one link of it in flight, and the latest text merged again after each answer.
#include <optional>
#include <utility>

#include "Fuzzing.h"
#include "ManifestHost.h"
#include "abr/DashAdaptiveSegSwitcher.h"
#include "media/CDashOutputManager.h"
#include "presentation/TrackChoice.h"
#include "util/CDashCodecInfo.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashSettingMgr.h"
#include "util/DashStringBuffer.h"

namespace {

using namespace dashengine;

constexpr char kMpdUrl[] = "http://origin.test/show/manifest.mpd";
constexpr int64_t kOpenTimeMs = 1'060'000;  // 1970-01-01T00:17:40Z

// A linked document may link on for ever: the open fetches so many at most, and so do the refreshes together.
constexpr int kMaxXlinks = 4;
constexpr size_t kMaxScriptLength = 64;
constexpr int kMaxIdlePasses = 3;

// What a step's digit stands for where it needs a time.
constexpr int64_t kTimesMs[] = {kAbsentTime,      0,        1999, 4000, 9000, 30'000, 61'000, 86'400'000,
                                INT64_MAX / 1000, INT64_MAX};

DashSettingMgr& Settings()
{
    static DashSettingMgr settings;
    [[maybe_unused]] static const bool updated =
        settings.UpdateSettingJson(R"({"streaming": {"advertisement": {"SCTE35": true}}})");
    return settings;
}

Dashcommon::StringBuffer BufferOf(const std::string& text)
{
    Dashcommon::StringBuffer buffer;
    buffer.PushBack(text.data(), static_cast<unsigned>(text.size()));
    return buffer;
}

class Player {
public:
    explicit Player(fuzzing::Input& input) : m_manifest(input.Part()), m_linked(input.Part()), m_refreshed(input.Part())
    {
        dashplatform::standins::SetWallClockMs(m_nowMs);
        Dashcommon::g_timeGapWithServerSec = 0;
        m_codecs.SetVideoSupportedCodec(CDashCodecInfo::getVideoCodecMimetype("avc1"), 1920, 1080);
        m_codecs.SetAudioSupportedcodec(CDashCodecInfo::getAudioCodecMimetype("mp4a"));
        m_codecs.SetFilterEnabled(true);
        m_playerSupport.SetOnEventCallbackEx(reinterpret_cast<void*>(&fuzzing::TakeEvent), nullptr);
        m_handler.Init(&m_switcher, &m_output, &m_playerSupport, &m_codecs, &Settings());
        m_handler.updateMpdBaseUrl(kMpdUrl);
    }

    bool Open()
    {
        const auto buffer = BufferOf(m_manifest);
        if (!m_handler.loadMPD(kMpdUrl, &buffer)) return false;
        AlignClock();
        FetchXlinks();
        if (!m_handler.mpdPostProcess()) return false;
        m_handler.getStreamGlobalInfo();
        m_handler.setOpenFlag();
        fuzzing::AskEverything(m_handler);
        ApplyPreferences();
        Seek(kAbsentTime);
        return true;
    }

    void Step(char action, int digit)
    {
        const StreamType type = kVideoAudioText[digit % kVideoAudioText.size()];
        const int choice = digit / static_cast<int>(kVideoAudioText.size());
        switch (action) {
        case 'a':
            m_handler.setResumeFlag();
            return Seek(m_handler.getTimeFromMPDAnchor("p1", kTimesMs[digit]));
        case 'b':
            m_progress[type].lastNumber.reset();
            m_handler.removeRepresentationEventInfo(type);
            return m_handler.SetCurrentStreamIndex(choice, type);
        case 'c':
            return dashplatform::standins::SetWallClockMs(m_nowMs += int64_t{1000} << 2 * digit);
        case 'e':
            return m_handler.updateTotalDuration(kTimesMs[digit]);
        case 'f':
            return FailSegment(type);
        case 'l':
            m_switcher.SetStartBitrate(digit * 50);
            return m_switcher.SetBitrateLimit({{digit * 50}}, {{150, 300}});
        case 'k':
            return AnswerXlink(digit);
        case 'q':
            return fuzzing::AskEverything(m_handler);
        case 'r':
            return Refresh(digit);
        case 's':
            return Seek(kTimesMs[digit]);
        case 't':
            m_handler.updateTrack(type, choice, choice - 1);
            return Seek(0);
        case 'x':
            m_indexDigit = digit;
            return;
        default:
            for (int pass = 0; pass <= digit; ++pass) Pass();
        }
    }

private:
    struct Progress {
        Segment_t segment;
        std::optional<int64_t> lastNumber;  // since the last initialisation, switch or changed manifest
        bool awaitsRefresh = false;
    };

    void AlignClock()
    {
        EUTCTimingType type = EUTCTimingType::NotSupported;
        std::string value;
        m_handler.getUTCTimingInfo(type, value);
        const int64_t serverMs = Dashcommon::has_parseIsoDatetimeString(value);
        if (serverMs > 0) m_handler.alignLocalWithServerTime(serverMs / Dashcommon::kMsPerSecond);
    }

    void FetchXlinks()
    {
        for (int fetched = 0; m_handler.checkIfXlinkContained(); ++fetched) {
            std::string url;
            m_handler.getXlinkURL(url);
            if (fetched < kMaxXlinks && !url.empty())
                m_handler.loadXlink(m_linked);
            else
                m_handler.forceEraseTheFailLink();
        }
    }

    void ApplyPreferences()
    {
        const std::shared_ptr<const Period> period = m_handler.viewMpd()->findPeriodByTimeMs(0);
        if (!period) return;
        FindAudioDescription(*period);

        TrackRequest audio;
        _PreselectionInfos* infos = nullptr;
        uint32_t count = 0;
        if (MpdContainer::getPreselectionData(period.get(), infos, count)) {
            ApplyPreselectionInfo(period.get(), 0, "de", infos, count, audio);
            m_handler.postPreselectionInfo(infos, count);
        } else if (!ApplyPreferredAudioLang(period.get(), 0, "de", audio)) {
            ApplySelectPriorForAdaptSet(period.get(), 0, StreamType::Audio, audio);
        }
        m_handler.updateTrack(StreamType::Audio, audio.trackIndex, audio.repIndex);

        TrackRequest text;
        ApplyPreferredSubtitleLang(period.get(), 0, "fr", "eng", text);
        m_handler.updateTrack(StreamType::Text, text.trackIndex, text.repIndex);
    }

    void Seek(int64_t timeMs)
    {
        m_progress.Fill({});
        m_hasFailed = false;
        m_idlePasses = 0;
        m_handler.reset();
        m_handler.setStreamState(Dashcommon::STREAM_STATE_INITIAL);
        m_handler.setTime(timeMs);
        m_handler.CheckAndSetUpLowLatency();
        m_handler.UpdatePlaceHolderBitrate();
    }

    // Answered by a failed transfer (2), an empty body (3), or else the first manifest for an even digit and the second
    // for an odd one.
    void Refresh(int digit)
    {
        if (!m_handler.isLive()) return;
        m_handler.onRefreshBegun();
        if (digit == 2) return m_handler.onRefreshFailed();
        OnRefreshed(digit == 3 ? std::string() : digit % 2 == 0 ? m_manifest : m_refreshed);
    }

    void OnRefreshed(const std::string& text)
    {
        if (text == m_mpdText && m_mpdTextMerged) {
            m_handler.onRefreshUnchanged();
            if (FetchPendingXlinks()) ApplyRefresh(/*fetched=*/false);
        } else {
            m_mpdText = text;
            ApplyRefresh(/*fetched=*/true);
        }
        LookForNewSegments(/*fetched=*/true);
    }

    // `fetched` is false when the latest text is merged again for a link's answer.
    void ApplyRefresh(bool fetched)
    {
        bool flags[5] = {};
        const auto merge = [&](bool isNew) {
            return m_handler.reloadMPD(kMpdUrl, m_mpdText, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4],
                                       isNew);
        };
        const bool merged = merge(fetched);
        m_mpdTextMerged = merged && !(FetchPendingXlinks() && !merge(/*isNew=*/false));
        m_hasChanged |= merged && (m_mpdText != m_manifest || !fetched);
        if (!merged && fetched) m_handler.onRefreshFailed();
        if (merged && fetched && !m_handler.checkIfUTCTimingContained() && !m_xlinkPlace) m_handler.mpdPostProcess();
    }

    // One link at a time; one that cannot be fetched is given up at once. True when those pending were all given up,
    // so that the text is to be merged again without them.
    bool FetchPendingXlinks()
    {
        if (m_xlinkPlace || !m_handler.checkIfXlinkContained()) return false;
        while (m_handler.checkIfXlinkContained()) {
            std::string url, place;
            m_handler.getXlinkURL(url, &place);
            if (m_xlinksFetched < kMaxXlinks && !url.empty()) {
                ++m_xlinksFetched;
                m_xlinkPlace = place;
                return false;
            }
            m_handler.forceEraseTheFailLink(place);
        }
        return true;
    }

    // Answers the link in flight with the linked document (0 and 4 to 9), a failure (1), an empty body (2) or the
    // second manifest (3).
    void AnswerXlink(int digit)
    {
        if (!m_xlinkPlace) return;
        const std::string place = *std::exchange(m_xlinkPlace, std::nullopt);
        if (digit == 1)
            m_handler.forceEraseTheFailLink(place);
        else
            m_handler.loadXlink(digit == 2 ? std::string() : digit == 3 ? m_refreshed : m_linked, place);
        if (!m_handler.isLive()) return;
        ApplyRefresh(/*fetched=*/false);
        LookForNewSegments(/*fetched=*/false);
    }

    void LookForNewSegments(bool fetched)
    {
        for (StreamType type : kAudioVideoText) {
            if (m_hasChanged) m_progress[type].lastNumber.reset();
            if (!m_handler.Contains(type)) continue;
            if (fetched) {
                FinishMedia(type, /*afterReload=*/true);
                continue;
            }
            bool advanced = true;
            m_handler.onXlinkMerged(type, advanced);
            m_progress[type].awaitsRefresh = !advanced;
        }
    }

    // The segment moves to another BaseURL, fails there as well, and is given up if it may be.
    void FailSegment(StreamType type)
    {
        constexpr int kFailures = 10;
        m_progress[type].lastNumber.reset();
        Segment_t& segment = m_progress[type].segment;
        if (!m_handler.Contains(type) || !m_handler.selectFragment(&segment, type)) return;
        BaseURLType::blacklistChosenBaseURL(segment.baseUrls);
        BaseURLType::selectBaseURL(segment.baseUrls);
        m_handler.updateBaseURLs(segment.baseUrls);
        m_handler.checkAndForceEndOtherPeriod(kFailures, type, static_cast<uint64_t>(segment.mediaTimeStartUs));
    }

    void Pass()
    {
        // A stream far from its timeline asks for a refresh now, which the origin answers with its latest text.
        if (m_handler.isLive() && m_handler.isRefreshWanted()) {
            m_handler.onRefreshBegun();
            OnRefreshed(m_mpdText);
        }
        TellEnds();
        if (HasEnded() || m_hasFailed) return;
        bool moved = m_handler.checkPeriodEndStatus() == PeriodEndStatus::All;
        if (moved) m_handler.resetPeriodEndStatus();
        for (StreamType type : kAudioVideoText) {
            Progress& progress = m_progress[type];
            if (m_handler.isEndOfStream(type) || m_handler.isPeriodEnd(type) || progress.awaitsRefresh) continue;
            if (m_handler.IsInited(type)) progress.lastNumber.reset();
            if (!m_handler.selectFragment(&progress.segment, type)) continue;
            moved = true;
            Finish(type);
        }

        // Only a live presentation has anything to wait for.
        m_idlePasses = moved || m_handler.isLive() ? 0 : m_idlePasses + 1;
        FUZZ_CHECK(m_idlePasses <= kMaxIdlePasses);
    }

    // As the pipeline tells the host of a stream that has run out: whether it ended or failed is the stream's own word.
    void TellEnds()
    {
        for (StreamType type : kAudioVideoText)
            if (m_handler.Contains(type) && m_handler.isEndOfStream(type)) m_handler.endsInFailure(type);
    }

    bool HasEnded() const
    {
        return std::all_of(kVideoAudioText.begin(), kVideoAudioText.end(),
                           [this](StreamType type) { return m_handler.isEndOfStream(type); });
    }

    void Finish(StreamType type)
    {
        Progress& progress = m_progress[type];
        Segment_t& segment = progress.segment;
        m_hasFailed |= segment.segmenturl.empty();
        if (m_hasFailed) return;
        if (segment.segmentType == segment_type_t::Initialization) return m_handler.onInitFragmentDownloadDone(type);
        if (segment.segmentType != segment_type_t::Media) return LoadIndex(segment);

        const int64_t number = m_handler.GetSegIndex(type);
        FUZZ_CHECK(!progress.lastNumber || number == *progress.lastNumber + 1);
        FUZZ_CHECK(segment.duration >= 0);
        progress.lastNumber = number;
        FinishMedia(type, /*afterReload=*/false);
    }

    void FinishMedia(StreamType type, bool afterReload)
    {
        bool advanced = true;
        m_handler.onMediaFragmentDownloadDone(type, advanced, afterReload);
        m_progress[type].awaitsRefresh = !advanced;
    }

    void LoadIndex(Segment_t& segment)
    {
        constexpr int64_t kDurationUs = 2'000'000;
        constexpr int64_t kSize = 1000;
        const int64_t firstUs = Dashcommon::SaturatingMul(std::max<int64_t>(kTimesMs[m_indexDigit], 0), 1000);
        std::vector<SubSegment> index;
        if (segment.segmentType == segment_type_t::IndexWithoutRange) index.push_back({0, 0, 0, kSize, true});
        for (int64_t i = 0; i < 4; ++i)
            index.push_back({Dashcommon::SaturatingAdd(firstUs, i * kDurationUs), kDurationUs, (i + 2) * kSize, kSize});
        m_handler.AddSubsegmentData(&segment, index);
    }

    const std::string m_manifest;
    const std::string m_linked;
    const std::string m_refreshed;
    std::string m_mpdText = m_manifest;  // the latest that a refresh brought
    bool m_mpdTextMerged = true;
    std::optional<std::string> m_xlinkPlace;  // of the link in flight
    int m_xlinksFetched = 0;
    int64_t m_nowMs = kOpenTimeMs;
    int m_indexDigit = 0;
    int m_idlePasses = 0;
    bool m_hasChanged = false;  // a refresh has brought another manifest than the first
    bool m_hasFailed = false;   // the host has been given an error, which stands until a seek

    CDashCodecInfo m_codecs;
    Dashcommon::CPlayerSupport m_playerSupport;
    Dashcommon::AdaptiveSegSwitcher m_switcher;
    CDashOutputManager m_output;
    CDashDataHandler m_handler;
    PerType<Progress> m_progress;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::LogSomeInputs(size);
    fuzzing::Input input(data, size);
    Player player(input);
    if (!player.Open()) return 0;

    const std::string script = input.Rest().substr(0, kMaxScriptLength) + "p3r1p3q0";
    for (size_t i = 0; i + 1 < script.size(); i += 2)
        player.Step(script[i], static_cast<uint8_t>(script[i + 1] - '0') % 10);
    return 0;
}
