// The switching rule for low latency, where the buffer is too short to steer by. It learns online (L2A-LL): each
// representation has a weight, each segment moves the weights, and the weighted mean bitrate picks the representation.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "abr/BitrateSwitcherBase.h"
#include "abr/L2AFunctions.h"

namespace dashengine {
class DashSettingMgr;
}

namespace Dashcommon {

class L2ALLBitrateSwitcher final : public BitrateSwitcherBase {
public:
    // The settings store is read at run time and must outlive the rule.
    explicit L2ALLBitrateSwitcher(dashengine::DashSettingMgr* settingMgr);

    void SetStreamInfos(const std::vector<bs_streaminfo_t>& infos, StreamType type) override;
    int ProcessAdaptiveSeg(int curIdx, uint32_t bufferMs, int bandwidth, StreamType type) override;
    int GetSatisfiedAudioStreamIndex(int /*bandwidth*/, uint32_t /*bufferMs*/) const override { return 0; }
    int GetSatisfiedVideoStreamIndex(int, uint32_t, int) const override { return 0; }
    bool NeedBitrateSelectionUpdate(long long /*nowMs*/) const override { return true; }
    void UpdateBitrateSelection(long long nowMs, uint32_t bufferMs, int bandwidth, bool sleeping) override;
    void SetMaxSegDuration(uint32_t durationMs) override;
    void UpdataBufferDurationList(uint32_t bufferMs, int bandwidth, bool sleeping) override;
    void SetPlaceHolderBitrate(int bitrate, StreamType type) override;
    std::string GetRuleName() const override { return "L2ABitrateSwitcher"; }

private:
    template <typename T>
    using PerMediaType = std::array<T, L2A_MEDIA_TYPE_COUNT>;

    void OnInit(ESwitchMode mode) override;
    const std::vector<bs_streaminfo_t>& StreamInfos(StreamType type) const override;
    void KeepVideoStreams(size_t count) override { m_L2AStateDict[L2A_VIDEO].streamInfos.resize(count); }

    // These need m_lock held.
    void WarmStart(L2AMediaType media, int index);
    double Throughput(double measuredKbps, uint32_t bufferMs, const L2AState& state) const;
    int Choose(L2AMediaType media, const std::vector<double>& bitratesKbps, double throughputKbps) const;
    void RaiseQueue(L2AMediaType media);
    void Remember(L2AState& state, int curIdx, int newIdx);

    dashengine::DashSettingMgr* const m_settingMgr;
    static constexpr int64_t kNoSampleYet = -1;
    static constexpr int64_t kPassMs = 10;
    static constexpr int64_t kWindowLength = 5;

    std::deque<double> m_throughputWindow;  // kbit/s, newest last
    int64_t m_lastSampleMs = kNoSampleYet;
    double m_playbackRate = 1.0;
    int m_latency_ms = kNoLatencyMs;
    PerMediaType<L2AState> m_L2AStateDict;
    PerMediaType<L2AParams> m_L2AParamDict;
    PerMediaType<double> Q_threshold{};
    bool bEnableStepChange = true;  // off from a warm start until the first switch
};

}  // namespace Dashcommon
