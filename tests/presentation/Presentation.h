// A data handler with its real collaborators, driven as the pipeline drives it, and builders for small manifests.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "abr/DashAdaptiveSegSwitcher.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "support/Platform.h"
#include "util/CDashCodecInfo.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashSettingMgr.h"

namespace presentationtest {

constexpr StreamType kVideo = StreamType::Video;
constexpr StreamType kAudio = StreamType::Audio;
constexpr StreamType kText = StreamType::Text;

constexpr int64_t kAvailabilityStartMs = 1'000'000;

std::string Static(const std::string& attributes, const std::string& children);
std::string Live(const std::string& attributes, const std::string& children);
std::string InPeriod(const std::string& attributes, const std::string& children);
std::string Set(StreamType type, const std::string& children, const std::string& attributes = "");
std::string Rep(const std::string& id, uint32_t bandwidth, const std::string& children = "",
                const std::string& attributes = "");

// Segments are named <Representation id><number or time in ms>, and the initialisation segment <id>-init.
std::string Numbered(int durationMs = 2000, int startNumber = 1);
std::string Timeline(int count, int firstMs = 0, int durationMs = 2000);

// A set with the one Representation `id`.
std::string Track(StreamType type, const std::string& id, const std::string& addressing = Numbered());

class PresentationTest : public ::testing::Test {
protected:
    PresentationTest();

    bool Load(const std::string& mpd);
    void Open(const std::string& mpd, int64_t startMs = kAbsentTime);
    void Seek(int64_t timeMs);
    // Not `fetched`: the same text merged again once an xlink has answered.
    bool Refresh(const std::string& mpd, bool fetched = true);
    void SetLiveEdge(int64_t timeMs) { m_clock.Set(kAvailabilityStartMs + timeMs); }

    // The name of the type's next request, or "" when there is none.
    std::string Select(StreamType type);
    void Complete(StreamType type);
    // Fetches all that can be had now, changing Period only with every stream.
    void Play();
    // The names that Play has fetched since the last call, separated by blanks.
    std::string Fetched(StreamType type) { return std::exchange(m_fetched[type], {}); }
    bool HasEnded() const;

    // One line for each event since the last call, of the given codes or of all.
    std::vector<std::string> Events(const std::vector<int>& codes = {});

    testsupport::FakeDeviceRoot m_deviceRoot;
    testsupport::FakeClock m_clock{kAvailabilityStartMs};
    dashengine::DashSettingMgr m_settings;
    dashengine::CDashCodecInfo m_codecs;
    Dashcommon::CPlayerSupport m_playerSupport;
    Dashcommon::AdaptiveSegSwitcher m_switcher;
    dashengine::CDashOutputManager m_output;
    dashengine::CDashDataHandler m_handler;
    PerType<dashengine::Segment_t> m_segments;
    int m_periodChanges = 0;

private:
    static void OnEvent(int code, int param, long long value, void* data, void* self);
    void ChangePeriodIfDue();

    PerType<std::string> m_fetched;
    PerType<bool> m_awaitsRefresh;
    std::vector<std::pair<int, std::string>> m_events;
};

}  // namespace presentationtest
