// The default switching rule: the highest representation that fits the bandwidth. It drops at once, and climbs one
// step at a time while the buffer is full enough.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "abr/BitrateSwitcherBase.h"

namespace Dashcommon {

class AdaptiveSegSwitcher final : public BitrateSwitcherBase {
public:
    void SetStreamInfos(const std::vector<bs_streaminfo_t>& infos, StreamType type) override;
    int ProcessAdaptiveSeg(int curIdx, uint32_t bufferMs, int bandwidth, StreamType type) override;
    int GetSatisfiedAudioStreamIndex(int bandwidth, uint32_t bufferMs) const override;
    int GetSatisfiedVideoStreamIndex(int bandwidth, uint32_t bufferMs, int curIdx) const override;
    bool NeedBitrateSelectionUpdate(long long nowMs) const override;
    void UpdateBitrateSelection(long long nowMs, uint32_t bufferMs, int bandwidth, bool sleeping) override;
    void SetMaxSegDuration(uint32_t durationMs) override;
    void UpdataBufferDurationList(uint32_t bufferMs, int bandwidth, bool sleeping) override;
    void SetPlaceHolderBitrate(int /*bitrate*/, StreamType /*type*/) override {}
    std::string GetRuleName() const override { return "LegacySegSwitcher"; }

private:
    struct ModeParams {
        uint32_t no_down_buf_duration;  // ms; a drop below this counts against the last climb
        uint32_t no_up_buf_duration;    // ms; no climb below this
        float bw_factor;                // the headroom of low video bitrates
        int bw_overhead;                // bit/s; the headroom of the others
    };

    static constexpr PerSwitchMode<ModeParams> kModeParams = {{
        {7000, 9000, 1.15F, 90000},
        {6000, 8000, 1.1F, 80000},
        {5000, 6000, 1.05F, 60000},
    }};

    void OnInit(ESwitchMode mode) override;
    const std::vector<bs_streaminfo_t>& StreamInfos(StreamType type) const override;
    void KeepVideoStreams(size_t count) override { m_videoStreamInfos.resize(count); }

    // Choosing a candidate. These and all below need m_lock held.
    void AssumeLowestBitrate(int& bitrate, const char* name, StreamType type);
    int SwitchAudio(int curIdx, uint32_t bufferMs, int bandwidth);
    int SwitchVideo(int curIdx, uint32_t bufferMs, int bandwidth);
    int RecordSwitch(int curIdx, int newIdx, StreamType type);
    int GetVideoEstimateBandwidth(uint32_t bitrate) const;
    int GetAudioEstimateBandwidth(uint32_t bitrate) const;

    // Whether the move to the candidate is allowed. A climb may lower newIdx.
    bool CheckStreamChange(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type);
    bool CheckStreamUp(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type);
    bool CheckStreamDn(int curIdx, int& newIdx, uint32_t bufferMs, StreamType type);
    uint32_t ClimbThresholdMs() const;
    bool CheckVideoUp(int curIdx, int& newIdx);
    bool CheckUpTimer(int curIdx, int newIdx, int curGroup, int newGroup);
    void NoteLowBufferDrop(int curIdx, int newIdx);
    void ExpireUpTimer();
    void ConcludeVideoCheck(int curIdx, int newIdx, const char* verdict);
    const bitrateParam_t* VideoParam(int index) const;
    int64_t UpTimerElapsedSec() const;

    ModeParams m_curModeParams = kModeParams[NORMAL_SENSITIVITY];
    std::vector<bs_streaminfo_t> m_videoStreamInfos;
    std::vector<bs_streaminfo_t> m_audioStreamInfos;
    uint32_t m_maxSegDuration = 0;
    bool m_noUpThresholdReached = false;  // until then the rule is starting up and climbs eagerly
    bool m_nonZeroBwSeen = false;

    int m_upCount = 0;  // climbs between groups made without the timer
    bool m_upTimerArmed = false;
    bool m_upTimerPassed = false;  // the last climb between groups waited for the timer, and no drop has undone it
    int64_t m_upTimerStartMs = 0;  // when the timer was armed, or last passed

    // For diagnosis only.
    int64_t m_lastSelectionUpdateMs = 0;
    PerType<int> m_changeCounts;
    std::deque<uint32_t> m_bufferDurations;
};

}  // namespace Dashcommon
