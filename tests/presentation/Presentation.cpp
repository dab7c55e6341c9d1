#include "presentation/Presentation.h"

#include <algorithm>

#include "presentation/EventRecords.h"
#include "util/DashDatetime.h"
#include "util/DashStringBuffer.h"
#include "util/DashStrutil.h"

namespace presentationtest {

using Dashcommon::FormatText;
using dashengine::PeriodEndStatus;
using dashengine::segment_type_t;

namespace {

constexpr char kMpdUrl[] = "http://origin.test/show/manifest.mpd";

std::string Element(const std::string& name, const std::string& attributes, const std::string& children)
{
    return "<" + name + " " + attributes + ">" + children + "</" + name + ">";
}

std::string Mpd(const std::string& attributes, const std::string& children)
{
    return Element("MPD",
                   "xmlns='urn:mpeg:dash:schema:mpd:2011' xmlns:xlink='http://www.w3.org/1999/xlink' "
                   "xmlns:dvb='urn:dvb:dash:dash-extensions:2014-1' " +
                       attributes,
                   children);
}

Dashcommon::StringBuffer BufferOf(const std::string& text)
{
    Dashcommon::StringBuffer buffer;
    buffer.PushBack(text.data(), static_cast<unsigned>(text.size()));
    return buffer;
}

// Frees what passes to the host, as a host would.
std::string Describe(int code, int param, void* data)
{
    switch (code) {
    case EVENT_EVENTSTREAM_INFO:
    case EVENT_INBAND_EVENTSTREAM_REMOVED: {
        const dashengine::EventStreamPtr stream(static_cast<EventStream*>(data));
        return FormatText("%s %s %s %x", code == EVENT_EVENTSTREAM_INFO ? "stream" : "removed", stream->schemeIdUri,
                          stream->value, stream->type);
    }
    case EVENT_EVENT_INFO:
    case EVENT_CSS_CII: {
        const dashengine::EventPtr event(static_cast<Event*>(data));
        return FormatText("event %s %s %x #%u %lld..%lld [%s]", event->schemeIdUri, event->value, event->type,
                          event->id, static_cast<long long>(event->startTimeMs),
                          static_cast<long long>(event->endTimeMs), event->messageData ? event->messageData : "null");
    }
    case EVENT_TEMI_PERIODS: {
        const Dashcommon::HostPtr<TemiPeriodInfo> period(static_cast<TemiPeriodInfo*>(data));
        const Dashcommon::HostPtr<char> id(period->id);
        return FormatText("period %s %lld+%lld of %d", id ? id.get() : "null", static_cast<long long>(period->startMs),
                          static_cast<long long>(period->durationMs), param);
    }
    case EVENT_VARIANT_INFO: {
        const Dashcommon::HostPtr<_VariantData> variant(static_cast<_VariantData*>(data));
        return FormatText("variant %u of %d", variant->bandwidth, param);
    }
    case EVENT_MRS_URL:
        return std::string("mrs ") + Dashcommon::HostPtr<char>(static_cast<char*>(data)).get();
    case EVENT_CHECK_STREAMS:
        return "check streams";
    default:
        return static_cast<const char*>(data);
    }
}

}  // namespace

std::string Static(const std::string& attributes, const std::string& children)
{
    return Mpd("type='static' " + attributes, children);
}

std::string Live(const std::string& attributes, const std::string& children)
{
    return Mpd("type='dynamic' availabilityStartTime='1970-01-01T00:16:40Z' minimumUpdatePeriod='PT2S' " + attributes,
               children);
}

std::string InPeriod(const std::string& attributes, const std::string& children)
{
    return Element("Period", attributes, children);
}

std::string Set(StreamType type, const std::string& children, const std::string& attributes)
{
    const PerType<std::string> mimeTypes{{"video/mp4", "audio/mp4", "application/mp4"}};
    return Element("AdaptationSet", "mimeType='" + mimeTypes[type] + "' " + attributes, children);
}

std::string Rep(const std::string& id, uint32_t bandwidth, const std::string& children, const std::string& attributes)
{
    return Element("Representation", FormatText("id='%s' bandwidth='%u' ", id.c_str(), bandwidth) + attributes,
                   children);
}

std::string Numbered(int durationMs, int startNumber)
{
    return FormatText(
        "<SegmentTemplate timescale='1000' duration='%d' startNumber='%d' "
        "initialization='$RepresentationID$-init' media='$RepresentationID$$Number$'/>",
        durationMs, startNumber);
}

std::string Timeline(int count, int firstMs, int durationMs)
{
    const std::string run = count > 0 ? FormatText("<S t='%d' d='%d' r='%d'/>", firstMs, durationMs, count - 1) : "";
    return Element("SegmentTemplate",
                   "timescale='1000' initialization='$RepresentationID$-init' media='$RepresentationID$$Time$'",
                   Element("SegmentTimeline", "", run));
}

std::string Track(StreamType type, const std::string& id, const std::string& addressing)
{
    return Set(type, addressing + Rep(id, 1000));
}

PresentationTest::PresentationTest()
{
    Dashcommon::g_timeGapWithServerSec = 0;
    m_playerSupport.SetOnEventCallbackEx(reinterpret_cast<void*>(&OnEvent), this);
    m_handler.Init(&m_switcher, &m_output, &m_playerSupport, &m_codecs, &m_settings);
    m_handler.updateMpdBaseUrl(kMpdUrl);
}

bool PresentationTest::Load(const std::string& mpd)
{
    const auto buffer = BufferOf(mpd);
    return m_handler.loadMPD(kMpdUrl, &buffer) && m_handler.mpdPostProcess() && m_handler.getStreamGlobalInfo();
}

void PresentationTest::Open(const std::string& mpd, int64_t startMs)
{
    ASSERT_TRUE(Load(mpd));
    m_handler.setOpenFlag();
    if (startMs != kAbsentTime) m_handler.setResumeFlag();
    Seek(startMs);
}

void PresentationTest::Seek(int64_t timeMs)
{
    m_awaitsRefresh.Fill(false);
    m_fetched.Fill({});
    m_handler.reset();
    m_handler.setStreamState(Dashcommon::STREAM_STATE_INITIAL);
    m_handler.setTime(timeMs);
}

bool PresentationTest::Refresh(const std::string& mpd, bool fetched)
{
    bool flags[5] = {};
    if (!m_handler.reloadMPD(kMpdUrl, mpd, &flags[0], &flags[1], &flags[2], &flags[3], &flags[4], fetched))
        return false;
    for (StreamType type : kAudioVideoText) {
        bool advanced = true;
        if (!m_handler.Contains(type)) {
        } else if (fetched) {
            m_handler.onMediaFragmentDownloadDone(type, advanced, true);
        } else {
            m_handler.onXlinkMerged(type, advanced);
        }
        m_awaitsRefresh[type] = !advanced;
    }
    return true;
}

std::string PresentationTest::Select(StreamType type)
{
    dashengine::Segment_t& segment = m_segments[type];
    if (!m_handler.selectFragment(&segment, type)) return "";
    const std::string name = segment.segmenturl.substr(segment.segmenturl.rfind('/') + 1);
    return (name.empty() ? "(no URL)" : name) + (segment.segmentRange.empty() ? "" : "@" + segment.segmentRange);
}

void PresentationTest::Complete(StreamType type)
{
    bool advanced = true;
    if (m_segments[type].segmentType == segment_type_t::Initialization) m_handler.onInitFragmentDownloadDone(type);
    if (m_segments[type].segmentType == segment_type_t::Media)
        m_handler.onMediaFragmentDownloadDone(type, advanced, false);
    m_awaitsRefresh[type] = !advanced;
}

void PresentationTest::ChangePeriodIfDue()
{
    if (HasEnded() || m_handler.checkPeriodEndStatus() != PeriodEndStatus::All) return;
    m_handler.resetPeriodEndStatus();
    ++m_periodChanges;
}

void PresentationTest::Play()
{
    constexpr int kPasses = 100;
    for (int pass = 0; pass < kPasses; ++pass) {
        ChangePeriodIfDue();
        for (StreamType type : kAudioVideoText) {
            if (m_handler.isEndOfStream(type) || m_handler.isPeriodEnd(type) || m_awaitsRefresh[type]) continue;
            const std::string name = Select(type);
            if (name.empty()) continue;
            m_fetched[type] += (m_fetched[type].empty() ? "" : " ") + name;
            Complete(type);
        }
    }
}

bool PresentationTest::HasEnded() const
{
    return std::all_of(kVideoAudioText.begin(), kVideoAudioText.end(),
                       [this](StreamType type) { return m_handler.isEndOfStream(type); });
}

void PresentationTest::OnEvent(int code, int param, long long /*value*/, void* data, void* self)
{
    static_cast<PresentationTest*>(self)->m_events.emplace_back(code, Describe(code, param, data));
}

std::vector<std::string> PresentationTest::Events(const std::vector<int>& codes)
{
    std::vector<std::string> lines;
    for (const auto& [code, line] : std::exchange(m_events, {})) {
        if (codes.empty() || std::count(codes.begin(), codes.end(), code) > 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace presentationtest
