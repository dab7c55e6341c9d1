// Decides, segment by segment, which representation of the video or audio stream is downloaded next.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "abr/SwitchMode.h"
#include "dashengine/DashApi.h"
#include "util/DashTypes.h"

namespace Dashcommon {

// One representation. Lists of them ascend by bandwidth, and every index below is a position in such a list.
struct bs_streaminfo_t {
    uint32_t bandwidth = 0;
    uint32_t height = 0;
    uint32_t width = 0;
};

// One bitrate that the host allows. A climb into another group may wait for the upgrade timer; a climb into another
// tier is refused.
struct bitrateParam_t {
    int bitrate = 0;
    int group = 0;
    int tier = 0;
};

// Lowest and highest allowed bitrate, both included.
using BitrateRange = std::pair<int, int>;

enum ENUM_START_BITRATE_LEVEL : int {
    START_BITRATE_NONE = 0,
    START_BITRATE_LOWEST = 1,
    START_BITRATE_AVERAGE = 2,
    START_BITRATE_HIGHEST = 3,
};

inline constexpr int kNoStreamIndex = -1;
inline constexpr uint32_t kNoLimitOffset = UINT32_MAX;

// Bandwidths and bitrates are bit/s. Any thread may call any operation; the only other lock that a switcher takes is
// the settings store's.
class IBitrateSwitcher {
public:
    virtual ~IBitrateSwitcher() = default;

    virtual void Init(ESwitchMode mode) = 0;
    virtual void SetStreamInfos(const std::vector<bs_streaminfo_t>& infos, StreamType type) = 0;
    virtual void SetSwitchParam(int upTimerSec, int bwMargin) = 0;

    // The index for the next segment. Both kNoStreamIndex and curIdx mean "stay".
    virtual int ProcessAdaptiveSeg(int curIdx, uint32_t bufferMs, int bandwidth, StreamType type) = 0;
    virtual int GetSatisfiedAudioStreamIndex(int bandwidth, uint32_t bufferMs) const = 0;
    virtual int GetSatisfiedVideoStreamIndex(int bandwidth, uint32_t bufferMs, int curIdx) const = 0;

    // The highest index with exactly this bandwidth, or kNoStreamIndex.
    virtual int GetMatchedVideoStreamIndex(int bandwidth) const = 0;
    virtual int GetMatchedAudioStreamIndex(int bandwidth) const = 0;

    virtual void SetEnableSwitch(bool enable) = 0;
    virtual bool GetEnableSwitch() const = 0;

    // With both lists empty every bandwidth is allowed. HasBitrateLimit looks at the single bitrates only.
    virtual void SetBitrateLimit(const std::vector<bitrateParam_t>& limits,
                                 const std::vector<BitrateRange>& ranges) = 0;
    virtual bool HasBitrateLimit() const = 0;
    virtual bool CheckBitrateLimit(int bandwidth) const = 0;

    // Writes the distance to the nearest allowed bitrate into one output and leaves the other alone, so preset both to
    // kNoLimitOffset. On a tie the limit below wins. Without limits both become 0.
    virtual void GetBitrateLimitOffset(int bandwidth, uint32_t* toLimitAbove, uint32_t* toLimitBelow) const = 0;

    // Tells the rule what a stream plays now: video and audio share the bandwidth.
    virtual void SetStreamBitrate(int bitrate, StreamType type) = 0;

    virtual void SetStartBitrate(int bitrate) = 0;
    virtual int GetStartBitrate() const = 0;
    virtual void SetStartBitrateLevel(ENUM_START_BITRATE_LEVEL level) = 0;
    virtual ENUM_START_BITRATE_LEVEL GetStartBitrateLevel() const = 0;
    virtual bool IfStartBitrateSet() const = 0;
    virtual int GetIndexByStartBitrateLevel(int count) const = 0;
    virtual void ClearStartBitrate() = 0;

    // Feed the rule's history; neither chooses anything.
    virtual bool NeedBitrateSelectionUpdate(long long nowMs) const = 0;
    virtual void UpdateBitrateSelection(long long nowMs, uint32_t bufferMs, int bandwidth, bool sleeping) = 0;

    // Cuts the video list off at the first entry that reaches the variant's bandwidth or exceeds its size, until the
    // next SetStreamInfos. kErrNone, or kErrFail for a null pointer.
    virtual int DashSetVariantInfo(const _VariantData* variant) = 0;

    // Stands in for the bandwidth until one has been measured.
    virtual void SetInitBW(long long bandwidth) = 0;
    virtual bool Stop() = 0;
    virtual void SetMaxSegDuration(uint32_t durationMs) = 0;
    virtual void UpdataBufferDurationList(uint32_t bufferMs, int bandwidth, bool sleeping) = 0;

    // The bitrate that a stream starts with after a seek. Call it after SetStreamInfos.
    virtual void SetPlaceHolderBitrate(int bitrate, StreamType type) = 0;

    virtual std::string GetRuleName() const = 0;
};

}  // namespace Dashcommon
