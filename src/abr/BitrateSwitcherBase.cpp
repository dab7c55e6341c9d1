// The switcher operations that do not depend on the rule.
#include "abr/BitrateSwitcherBase.h"

#include <algorithm>

#include "abr/Rates.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"

namespace Dashcommon {

// Host settings, start choices and current bitrates are kept here for the switching rules, which
// supply the stream lists through StreamInfos and shorten them through KeepVideoStreams. Init
// resets the common state before it hands over to the rule's OnInit. Public methods call one
// another with m_lock already held, so the mutex has to be recursive.
int ClampIndex(int index, const std::vector<bs_streaminfo_t>& infos)
{
    return infos.empty() ? 0 : std::clamp(index, 0, static_cast<int>(infos.size()) - 1);
}

int BandwidthAt(int index, const std::vector<bs_streaminfo_t>& infos)
{
    return infos.empty() ? 0 : SaturateCast<int>(infos[ClampIndex(index, infos)].bandwidth);
}

// The host's limits and ranges survive a new Init, but the start bitrate, the initial bandwidth
// and the switch parameters do not, so those must be set after it.
void BitrateSwitcherBase::Init(ESwitchMode mode)
{
    LockGuard guard(m_lock);
    m_enableSwitch = true;
    m_audioBitrate = 0;
    m_videoBitrate = 0;
    m_initBW = 0;
    ClearStartBitrate();
    SetSwitchParam(0, 0);
    OnInit(mode);
}

void BitrateSwitcherBase::SetSwitchParam(int upTimerSec, int bwMargin)
{
    LockGuard guard(m_lock);
    m_upTimerStep = upTimerSec;
    // The working timer returns to one step, which discards what it had grown by.
    m_upTimer = upTimerSec;
    m_bwMargin = bwMargin;
}

int BitrateSwitcherBase::GetMatchedVideoStreamIndex(int bandwidth) const
{
    return GetMatchedStreamIndex(bandwidth, StreamType::Video);
}

int BitrateSwitcherBase::GetMatchedAudioStreamIndex(int bandwidth) const
{
    return GetMatchedStreamIndex(bandwidth, StreamType::Audio);
}

int BitrateSwitcherBase::GetMatchedStreamIndex(int bandwidth, StreamType type) const
{
    LockGuard guard(m_lock);
    // The search runs from the top, so of several streams with the same bitrate the last one is
    // found.
    return HighestIndexWhere(StreamInfos(type),
                             [&](uint32_t bitrate) { return bitrate == static_cast<uint32_t>(bandwidth); });
}

void BitrateSwitcherBase::SetEnableSwitch(bool enable)
{
    LockGuard guard(m_lock);
    m_enableSwitch = enable;
}

bool BitrateSwitcherBase::GetEnableSwitch() const
{
    LockGuard guard(m_lock);
    return m_enableSwitch;
}

void BitrateSwitcherBase::SetBitrateLimit(const std::vector<bitrateParam_t>& limits,
                                          const std::vector<BitrateRange>& ranges)
{
    LockGuard guard(m_lock);
    m_bitrateLimits = limits;
    m_bitrateRanges = ranges;
}

bool BitrateSwitcherBase::HasBitrateLimit() const
{
    LockGuard guard(m_lock);
    // Ranges do not count here, although CheckBitrateLimit and GetBitrateLimitOffset honour them.
    return !m_bitrateLimits.empty();
}

bool BitrateSwitcherBase::CheckBitrateLimit(int bandwidth) const
{
    LockGuard guard(m_lock);
    for (const auto& [low, high] : m_bitrateRanges)
        if (low <= bandwidth && bandwidth <= high) return true;
    // Ranges and single bitrates add to each other: one match is enough. If there are only ranges
    // and none contains the bandwidth, the lookup finds nothing and the answer is false.
    return AllowsEverything() || GetBitrateParam(bandwidth) != nullptr;
}

const bitrateParam_t* BitrateSwitcherBase::GetBitrateParam(int bitrate) const
{
    for (const bitrateParam_t& limit : m_bitrateLimits)
        if (limit.bitrate == bitrate) return &limit;
    return nullptr;
}

// With limits set, only the output for the nearer side is written and the other keeps the caller's
// value, so callers should initialise both. For limits of 500000 and 800000, a bandwidth of 600000
// is 200000 below one and 100000 above the other, so toLimitBelow gets 100000. A tie also goes to
// toLimitBelow.
void BitrateSwitcherBase::GetBitrateLimitOffset(int bandwidth, uint32_t* toLimitAbove, uint32_t* toLimitBelow) const
{
    LockGuard guard(m_lock);
    if (AllowsEverything()) {
        *toLimitAbove = 0;
        *toLimitBelow = 0;
        return;
    }

    int64_t above = kNoLimitOffset;
    int64_t below = kNoLimitOffset;
    const auto measure = [&](int64_t low, int64_t high) {
        if (bandwidth < low)
            above = std::min(above, low - bandwidth);
        else if (bandwidth > high)
            below = std::min(below, bandwidth - high);
    };
    for (const auto& [low, high] : m_bitrateRanges) measure(low, high);
    // A single bitrate is measured as a range whose ends are equal.
    for (const bitrateParam_t& limit : m_bitrateLimits) measure(limit.bitrate, limit.bitrate);

    if (above < below)
        *toLimitAbove = static_cast<uint32_t>(above);
    else
        *toLimitBelow = static_cast<uint32_t>(below);
}

void BitrateSwitcherBase::SetStreamBitrate(int bitrate, StreamType type)
{
    LockGuard guard(m_lock);
    if (type == StreamType::Video) m_videoBitrate = bitrate;
    if (type == StreamType::Audio) m_audioBitrate = bitrate;
}

void BitrateSwitcherBase::SetStartBitrate(int bitrate)
{
    LockGuard guard(m_lock);
    m_startBitrate = bitrate;
}

int BitrateSwitcherBase::GetStartBitrate() const
{
    LockGuard guard(m_lock);
    return m_startBitrate;
}

void BitrateSwitcherBase::SetStartBitrateLevel(ENUM_START_BITRATE_LEVEL level)
{
    LockGuard guard(m_lock);
    m_startBitrateLevel = level;
}

ENUM_START_BITRATE_LEVEL BitrateSwitcherBase::GetStartBitrateLevel() const
{
    LockGuard guard(m_lock);
    return m_startBitrateLevel;
}

bool BitrateSwitcherBase::IfStartBitrateSet() const
{
    LockGuard guard(m_lock);
    return m_startBitrate != 0 || m_startBitrateLevel != START_BITRATE_NONE;
}

int BitrateSwitcherBase::GetIndexByStartBitrateLevel(int count) const
{
    // Without this an empty list would give -1 for the highest level.
    if (count < 1) return 0;
    switch (GetStartBitrateLevel()) {
    case START_BITRATE_NONE:
    case START_BITRATE_LOWEST:
        return 0;
    case START_BITRATE_AVERAGE:
        // Five streams give index 2, and four give 2 as well, the upper of the middle pair.
        return count / 2;
    default:
        return count - 1;
    }
}

void BitrateSwitcherBase::ClearStartBitrate()
{
    LockGuard guard(m_lock);
    m_startBitrate = 0;
    m_startBitrateLevel = START_BITRATE_NONE;
}

int BitrateSwitcherBase::DashSetVariantInfo(const _VariantData* variant)
{
    if (variant == nullptr) return kErrFail;

    LockGuard guard(m_lock);
    const std::vector<bs_streaminfo_t>& video = StreamInfos(StreamType::Video);
    // Everything from the first refused stream on is dropped, even a later one that would fit, so
    // the remaining indexes keep their meaning. Bandwidth must be strictly below the variant's,
    // while width and height may equal it: of 1, 2 and 4 Mbit/s, a 4 Mbit/s variant leaves the
    // first two if their sizes fit.
    const auto firstRefused = std::find_if(video.begin(), video.end(), [&](const bs_streaminfo_t& info) {
        return info.bandwidth >= variant->bandwidth || info.width > variant->width || info.height > variant->height;
    });
    KeepVideoStreams(firstRefused - video.begin());
    return kErrNone;
}

void BitrateSwitcherBase::SetInitBW(long long bandwidth)
{
    LockGuard guard(m_lock);
    m_initBW = bandwidth;
    DASH_LOG("Debug:the m_initBW [%lld]", m_initBW);
}

}  // namespace Dashcommon
