// What both switching rules share: the host's limits, the start bitrate, exact matching and the variant filter.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "abr/IBitrateSwitcher.h"
#include "util/DashMutex.h"

namespace Dashcommon {

// The nearest position that the list has, or 0 when it is empty. A stream's index can lie outside a rule's list once
// the variant filter or a manifest refresh has shortened it.
int ClampIndex(int index, const std::vector<bs_streaminfo_t>& infos);

// The bandwidth at the clamped index, saturated; 0 for an empty list.
int BandwidthAt(int index, const std::vector<bs_streaminfo_t>& infos);

// The highest index whose bandwidth the predicate accepts, or kNoStreamIndex.
template <typename Predicate>
int HighestIndexWhere(const std::vector<bs_streaminfo_t>& infos, Predicate accepts)
{
    for (int index = static_cast<int>(infos.size()) - 1; index >= 0; --index)
        if (accepts(infos[index].bandwidth)) return index;
    return kNoStreamIndex;
}

template <typename Value>
void AppendToHistory(std::deque<Value>& history, Value value)
{
    constexpr size_t kHistoryLength = 5;
    if (history.size() == kHistoryLength) history.pop_front();
    history.push_back(value);
}

class BitrateSwitcherBase : public IBitrateSwitcher {
public:
    void Init(ESwitchMode mode) override;
    void SetSwitchParam(int upTimerSec, int bwMargin) override;
    int GetMatchedVideoStreamIndex(int bandwidth) const override;
    int GetMatchedAudioStreamIndex(int bandwidth) const override;
    void SetEnableSwitch(bool enable) override;
    bool GetEnableSwitch() const override;
    void SetBitrateLimit(const std::vector<bitrateParam_t>& limits, const std::vector<BitrateRange>& ranges) override;
    bool HasBitrateLimit() const override;
    bool CheckBitrateLimit(int bandwidth) const override;
    void GetBitrateLimitOffset(int bandwidth, uint32_t* toLimitAbove, uint32_t* toLimitBelow) const override;
    void SetStreamBitrate(int bitrate, StreamType type) override;
    void SetStartBitrate(int bitrate) override;
    int GetStartBitrate() const override;
    void SetStartBitrateLevel(ENUM_START_BITRATE_LEVEL level) override;
    ENUM_START_BITRATE_LEVEL GetStartBitrateLevel() const override;
    bool IfStartBitrateSet() const override;
    int GetIndexByStartBitrateLevel(int count) const override;
    void ClearStartBitrate() override;
    int DashSetVariantInfo(const _VariantData* variant) override;
    void SetInitBW(long long bandwidth) override;
    bool Stop() override { return true; }

protected:
    // These run with m_lock held. The type is video or audio.
    virtual void OnInit(ESwitchMode mode) = 0;
    virtual const std::vector<bs_streaminfo_t>& StreamInfos(StreamType type) const = 0;
    virtual void KeepVideoStreams(size_t count) = 0;

    // The host's entry for exactly this bitrate, or null. m_lock must be held.
    const bitrateParam_t* GetBitrateParam(int bitrate) const;

    mutable RecursiveMutex m_lock;  // guards every member, those of the derived classes too
    bool m_enableSwitch = true;
    int m_audioBitrate = 0;
    int m_videoBitrate = 0;
    int m_upTimerStep = 0;  // seconds, as configured
    int m_upTimer = 0;      // seconds, grows by a step after each climb that came too early
    long long m_initBW = 0;

private:
    int GetMatchedStreamIndex(int bandwidth, StreamType type) const;
    bool AllowsEverything() const { return m_bitrateLimits.empty() && m_bitrateRanges.empty(); }

    std::vector<bitrateParam_t> m_bitrateLimits;
    std::vector<BitrateRange> m_bitrateRanges;
    int m_startBitrate = 0;
    ENUM_START_BITRATE_LEVEL m_startBitrateLevel = START_BITRATE_NONE;
    int m_bwMargin = 0;  // hosts may set it, but no rule reads it
};

}  // namespace Dashcommon
