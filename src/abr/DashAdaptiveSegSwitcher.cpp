// The default rule's inputs, and its choice of the representation that fits the bandwidth.
#include "abr/DashAdaptiveSegSwitcher.h"

#include <algorithm>

#include "abr/Rates.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// ProcessAdaptiveSeg takes the current index, the buffer level and the bandwidth, and returns a
// new index or kNoStreamIndex for no change. A candidate is first picked by bandwidth alone, then
// CheckStreamChange decides whether the move may happen, and RecordSwitch stores the new bitrate.
// Audio and video share one bandwidth: each estimate includes the bitrate last stored for the
// other type, so a switch of one affects the next choice of the other.
constexpr int64_t kSelectionUpdateIntervalMs = 500;

// Below this a video bitrate gets proportional headroom, from it on a fixed amount.
constexpr uint32_t kFixedOverheadFromBps = 800000;

// With more than this buffered, the first climb may skip steps.
constexpr uint32_t kStartJumpBufferMs = 2000;

}  // namespace

// The stream lists are left alone, so they may be set before or after Init. Clearing
// m_noUpThresholdReached lets the first climb skip steps again.
void AdaptiveSegSwitcher::OnInit(ESwitchMode mode)
{
    m_curModeParams = RowForMode(kModeParams, mode);
    m_maxSegDuration = 0;
    m_noUpThresholdReached = false;
    m_nonZeroBwSeen = false;
    m_upCount = 0;
    m_upTimerArmed = false;
    m_upTimerPassed = false;
    m_lastSelectionUpdateMs = 0;
    m_changeCounts.Fill(0);
    m_bufferDurations.clear();
}

const std::vector<bs_streaminfo_t>& AdaptiveSegSwitcher::StreamInfos(StreamType type) const
{
    return type == StreamType::Video ? m_videoStreamInfos : m_audioStreamInfos;
}

void AdaptiveSegSwitcher::SetStreamInfos(const std::vector<bs_streaminfo_t>& infos, StreamType type)
{
    LockGuard guard(m_lock);
    if (type == StreamType::Video)
        m_videoStreamInfos = infos;
    else if (type == StreamType::Audio)
        m_audioStreamInfos = infos;
    else
        DASH_LOG("Parameter type %d is invalid", static_cast<int>(type));
}

void AdaptiveSegSwitcher::SetMaxSegDuration(uint32_t durationMs)
{
    LockGuard guard(m_lock);
    m_maxSegDuration = durationMs;
    DASH_LOG("m_maxSegDuration[%u]", m_maxSegDuration);
}

bool AdaptiveSegSwitcher::NeedBitrateSelectionUpdate(long long nowMs) const
{
    LockGuard guard(m_lock);
    // Exactly 500 ms is not enough; 501 is.
    return nowMs - m_lastSelectionUpdateMs > kSelectionUpdateIntervalMs;
}

void AdaptiveSegSwitcher::UpdateBitrateSelection(long long nowMs, uint32_t bufferMs, int bandwidth, bool sleeping)
{
    LockGuard guard(m_lock);
    // The interval is tested again here, so callers may skip the test. Direct calls to
    // UpdataBufferDurationList are not held back by it.
    if (!NeedBitrateSelectionUpdate(nowMs)) return;
    m_lastSelectionUpdateMs = nowMs;
    UpdataBufferDurationList(bufferMs, bandwidth, sleeping);
}

void AdaptiveSegSwitcher::UpdataBufferDurationList(uint32_t bufferMs, int bandwidth, bool /*sleeping*/)
{
    LockGuard guard(m_lock);
    DASH_LOG("UpdataBufferDurationList and will insert the buf_duration is %u ms", bufferMs);
    AppendToHistory(m_bufferDurations, bufferMs);
    DASH_LOG("[DASH_BW] ABS Stat: current bw %dk buffering duration %ums", bandwidth / kBpsPerKbps, bufferMs);
}

int AdaptiveSegSwitcher::ProcessAdaptiveSeg(int curIdx, uint32_t bufferMs, int bandwidth, StreamType type)
{
    LockGuard guard(m_lock);
    DASH_LOG("Input parameter curbandwith is %d", bandwidth);
    // A bandwidth of 0 means no measurement yet until the first non-zero value arrives, and
    // m_initBW stands in. After that, 0 leads to no decision.
    if (bandwidth != 0) {
        m_nonZeroBwSeen = true;
    } else if (!m_nonZeroBwSeen) {
        bandwidth = SaturateCast<int>(m_initBW);
        DASH_LOG("Using Init Bandwith %d", bandwidth);
    }
    if (!m_enableSwitch || bandwidth <= 0) return kNoStreamIndex;

    // Both bitrates are filled in whatever the type, because the estimate for one adds the other.
    // For an empty list the bitrate stays 0 and takes no share.
    AssumeLowestBitrate(m_videoBitrate, "m_videoBitrate", StreamType::Video);
    AssumeLowestBitrate(m_audioBitrate, "m_audioBitrate", StreamType::Audio);

    // An index beyond the list is clamped only where it is looked up. To the comparisons it stays what it is, higher
    // than any candidate: that is what moves a stream off a representation that the variant filter has removed.
    curIdx = std::max(curIdx, 0);
    if (type == StreamType::Audio) return SwitchAudio(curIdx, bufferMs, bandwidth);
    if (type == StreamType::Video) return SwitchVideo(curIdx, bufferMs, bandwidth);
    return kNoStreamIndex;
}

void AdaptiveSegSwitcher::AssumeLowestBitrate(int& bitrate, const char* name, StreamType type)
{
    if (bitrate != 0 || StreamInfos(type).empty()) return;
    bitrate = BandwidthAt(0, StreamInfos(type));
    DASH_LOG("Set current %s to be lowest value of all representation: %d", name, bitrate);
}

int AdaptiveSegSwitcher::SwitchAudio(int curIdx, uint32_t bufferMs, int bandwidth)
{
    int newIdx = GetSatisfiedAudioStreamIndex(bandwidth, bufferMs);
    // Bitrates are compared rather than indexes, so moving between audio streams of equal
    // bandwidth is no switch. An empty list gives 0 on both sides and ends here too.
    if (BandwidthAt(newIdx, m_audioStreamInfos) == BandwidthAt(curIdx, m_audioStreamInfos) ||
        !CheckStreamChange(curIdx, newIdx, bufferMs, StreamType::Audio))
        return kNoStreamIndex;
    return RecordSwitch(curIdx, newIdx, StreamType::Audio);
}

int AdaptiveSegSwitcher::SwitchVideo(int curIdx, uint32_t bufferMs, int bandwidth)
{
    int newIdx = GetSatisfiedVideoStreamIndex(bandwidth, bufferMs, curIdx);
    // CheckStreamChange takes newIdx by reference and may lower it, so the index recorded below
    // can differ from the candidate.
    if (newIdx == curIdx || !CheckStreamChange(curIdx, newIdx, bufferMs, StreamType::Video)) {
        ExpireUpTimer();
        return kNoStreamIndex;
    }
    return RecordSwitch(curIdx, newIdx, StreamType::Video);
}

int AdaptiveSegSwitcher::RecordSwitch(int curIdx, int newIdx, StreamType type)
{
    // The stored bitrate is that of the chosen stream, and the next estimate for the other type
    // builds on it.
    SetStreamBitrate(BandwidthAt(newIdx, StreamInfos(type)), type);
    ++m_changeCounts[type];
    const char* name = type == StreamType::Video ? "Video" : "Audio";
    DASH_LOG("%s Bitrate Change: %d -> %d", name, curIdx, newIdx);
    DASH_LOG("%s Bitrate Changed Number : %d", name, m_changeCounts[type]);
    return newIdx;
}

int AdaptiveSegSwitcher::GetSatisfiedAudioStreamIndex(int bandwidth, uint32_t /*bufferMs*/) const
{
    LockGuard guard(m_lock);
    const int best = HighestIndexWhere(
        m_audioStreamInfos, [&](uint32_t bitrate) { return bandwidth > GetAudioEstimateBandwidth(bitrate); });
    // If nothing fits, the first stream is still offered, since playback needs one.
    return best == kNoStreamIndex ? 0 : best;
}

int AdaptiveSegSwitcher::GetSatisfiedVideoStreamIndex(int bandwidth, uint32_t bufferMs, int curIdx) const
{
    LockGuard guard(m_lock);
    const int best = HighestIndexWhere(
        m_videoStreamInfos, [&](uint32_t bitrate) { return bandwidth > GetVideoEstimateBandwidth(bitrate); });
    if (best == kNoStreamIndex) return 0;

    const bool mayJump = !m_noUpThresholdReached && bufferMs > kStartJumpBufferMs;
    // A drop goes straight to the best fit, while a climb is normally one step. From index 0 with
    // a best of 3, a 2500 ms buffer during startup gives 3, and a 2000 ms one gives 1.
    return best > curIdx && !mayJump ? curIdx + 1 : best;
}

// With a factor of 1.1, an overhead of 80000 and 128000 of audio, a 500000 video needs more than
// 678000, and an 800000 one more than 1008000. The callers compare with a strict greater-than, so
// an exact match does not fit.
int AdaptiveSegSwitcher::GetVideoEstimateBandwidth(uint32_t bitrate) const
{
    // In double the product is exact; in float it would round up to the next whole number for some bitrates.
    const int64_t withHeadroom = bitrate < kFixedOverheadFromBps
                                     ? static_cast<int64_t>(bitrate * double{m_curModeParams.bw_factor})
                                     : int64_t{bitrate} + m_curModeParams.bw_overhead;
    return SaturateCast<int>(withHeadroom + m_audioBitrate);
}

int AdaptiveSegSwitcher::GetAudioEstimateBandwidth(uint32_t bitrate) const
{
    // Audio gets no headroom: beside 800000 of video, a 128000 stream needs more than 928000.
    // Adding in 64 bits keeps the sum from overflowing before it is narrowed.
    const int estimate = SaturateCast<int>(int64_t{bitrate} + m_videoBitrate);
    DASH_LOG("GetAudioEstimateBandwidth and the iRet is %d,and m_videoBitrate is %d", estimate, m_videoBitrate);
    return estimate;
}

}  // namespace Dashcommon
