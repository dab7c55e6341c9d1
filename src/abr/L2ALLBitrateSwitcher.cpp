// The low-latency rule's warm start, learning step and choice. Bitrates and throughputs are kbit/s in here.
#include "abr/L2ALLBitrateSwitcher.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>

#include "abr/Rates.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

namespace Dashcommon {
namespace {

using dashengine::DashSettingMgr;

constexpr double kHorizon = 4;                                        // segments
const double kVl = std::pow(kHorizon, 0.99);                          // the push that a step has with an empty queue
// With a horizon of 4, kVl is about 3.94 and this is twice that, about 7.89. It is computed from
// kVl and so has to be defined after it.
const double kAlpha = std::max(kVl * std::sqrt(kHorizon), kHorizon);  // the larger, the smaller the steps
constexpr double kReact = 2;  // how much harder the next step pushes after a choice that the throughput cannot carry

constexpr size_t kFewestRepresentations = 2;
// The placeholder must exceed this before the rule decides anything; the 0 left by OnInit or a
// seek does not.
constexpr double kReadyAboveKbps = 0.2;
constexpr double kNoMeasurementKbps = 0.1;
constexpr double kLowestThroughputKbps = 1.0;

// A rate of 0 is read as unset and becomes normal speed; as a factor it would make each
// representation look free.
double ReadPlaybackRate(const DashSettingMgr& settings)
{
    const auto rate = settings.Get<double>({"streaming", "abr", "playback_rate"});
    return rate == 0 ? 1.0 : rate;
}

int ReadLatencyMs(const DashSettingMgr& settings)
{
    const auto latencyMs = settings.Get<int64_t>({"streaming", "abr", "latency_ms"});
    return latencyMs == 0 ? kNoLatencyMs : static_cast<int>(latencyMs);
}

void LogSettings(const DashSettingMgr& settings)
{
    Json::Value root;
    settings.GetSetting("update", root);
    if (root.empty()) return;

    DASH_LOG("rootSettingMgr toStyledString[%s]", root.toStyledString().c_str());
    const Json::Value abr = Json::Path(".streaming.abr").resolve(root, Json::Value());
    DASH_LOG("abr_setting toStyledString[%s]", abr.toStyledString().c_str());
}

std::vector<double> BitratesKbps(const L2AState& state)
{
    std::vector<double> bitrates;
    for (const bs_streaminfo_t& info : state.streamInfos) {
        bitrates.push_back(ToKbps(info.bandwidth));
        DASH_LOG("bandwidths_Kbps [%f]", bitrates.back());
    }
    return bitrates;
}

// A bandwidth of 0.1 kbit/s or less counts as not measured.
double MeasuredOrPlaceholder(int bandwidth, const L2AState& state)
{
    if (ToKbps(bandwidth) > kNoMeasurementKbps) return ToKbps(bandwidth);
    DASH_LOG("Using placeholder Bandwith %f", state.placeholderBitrate);
    return state.placeholderBitrate;
}

// What one segment teaches.
struct Observation {
    double segmentSec;
    double playbackRate;
    double throughput;
};

// Weight flows towards the representations that the throughput carries, the highest most, and away from the others.
void StepWeights(L2AParams& params, const std::vector<double>& bitrates, const Observation& seen)
{
    for (size_t i = 0; i < bitrates.size(); ++i) {
        // Faster playback consumes media faster, so the bitrate to sustain grows with the rate.
        const double needed = seen.playbackRate * bitrates[i];
        const double sign = needed > seen.throughput ? -1 : 1;
        DASH_LOG("m_L2AParamDict_prev_w [%f]", params.prev_w[i]);
        // Example with 4 s segments, rate 1, throughput 4000, bitrates 1000 and 2000, and Q equal
        // to kVl: the steps are 0.5 and 1, so weights 1, 0 become 1.5, 1, which the projection
        // turns into 0.75, 0.25.
        params.w[i] =
            params.prev_w[i] + sign * (seen.segmentSec / (2 * kAlpha)) * (needed / seen.throughput) * (params.Q + kVl);
        DASH_LOG("m_L2AParamDict_w [%f]", params.w[i]);
    }

    DASH_LOG("_euclideanProjection");
    params.w = _euclideanProjection(params.w);
    for (double weight : params.w) DASH_LOG("m_L2AParamDict_w [%f]", weight);
}

// The queue gains the time that a segment at the weighted bitrate takes to download, and loses the time it plays.
void StepQueue(L2AParams& params, const std::vector<double>& bitrates, const Observation& seen)
{
    std::vector<double> change(bitrates.size());
    for (size_t i = 0; i < bitrates.size(); ++i) {
        // Has to be taken before prev_w is overwritten below, or the change would be 0.
        change[i] = params.w[i] - params.prev_w[i];
        DASH_LOG("diff_w [%f]", change[i]);
    }
    params.prev_w = params.w;

    // Adds the last change once more, so the queue reacts to where the weights are heading. Moving
    // from 1, 0 to 0.75, 0.25 over bitrates 1000 and 2000 gives 1250 + 250 = 1500.
    const double nextBitrate = _dotMultiplication(params.w, bitrates) + _dotMultiplication(change, bitrates);
    const double downloadSec = seen.segmentSec * seen.playbackRate * nextBitrate / seen.throughput;
    // Continuing with 4 s segments and throughput 4000, the download takes 1.5 s, so a queue of
    // 3.94 shrinks to about 1.44. It never goes below 0.
    params.Q = std::max(0.0, params.Q - seen.segmentSec + downloadSec);
    DASH_LOG("Q [%f]", params.Q);
}

void Learn(L2AParams& params, const std::vector<double>& bitrates, const Observation& seen)
{
    DASH_LOG("cur_playback_rate [%f]", seen.playbackRate);
    DASH_LOG("V [%f]", seen.segmentSec);
    DASH_LOG("Q [%f]", params.Q);
    // The weights step with the old queue, and the queue then needs the new weights, so the order
    // matters.
    StepWeights(params, bitrates, seen);
    StepQueue(params, bitrates, seen);
}

int NearestToWeightedMean(const std::vector<double>& bitrates, const std::vector<double>& weights)
{
    const double mean = _dotMultiplication(bitrates, weights);
    std::vector<double> distances;
    for (double bitrate : bitrates) {
        distances.push_back(std::abs(bitrate - mean));
        DASH_LOG("temp_r [%f]", distances.back());
    }
    // On a tie the first one wins, which is the lower bitrate in an ascending list. The list must
    // not be empty, since the result is dereferenced; ProcessAdaptiveSeg guarantees at least two
    // entries.
    const auto nearest = std::min_element(distances.begin(), distances.end());
    DASH_LOG("temp_r min value [%f]", *nearest);
    return static_cast<int>(nearest - distances.begin());
}

}  // namespace

// The settings are used through a plain pointer from here on, so they must be non-null and outlive
// the switcher.
L2ALLBitrateSwitcher::L2ALLBitrateSwitcher(DashSettingMgr* settingMgr) : m_settingMgr(settingMgr)
{
    LogSettings(*m_settingMgr);
    DASH_LOG("L2ALLBitrateSwitcher is used");
}

// Drops the lists and placeholders too, so SetStreamInfos and then SetPlaceHolderBitrate have to
// follow before the rule decides again.
void L2ALLBitrateSwitcher::OnInit(ESwitchMode /*mode*/)
{
    m_throughputWindow.clear();
    m_lastSampleMs = kNoSampleYet;
    m_playbackRate = ReadPlaybackRate(*m_settingMgr);
    m_latency_ms = ReadLatencyMs(*m_settingMgr);
    DASH_LOG("get cur_playback_rate[%f] m_latency_ms[%d]", m_playbackRate, m_latency_ms);

    for (L2AState& state : m_L2AStateDict) {
        state.streamInfos.clear();
        state.last_index = 0;
        _clearL2AstateOnSeek(state);
    }
    m_L2AParamDict.fill({});
}

const std::vector<bs_streaminfo_t>& L2ALLBitrateSwitcher::StreamInfos(StreamType type) const
{
    return m_L2AStateDict[_getL2AMediaType(type)].streamInfos;
}

void L2ALLBitrateSwitcher::SetStreamInfos(const std::vector<bs_streaminfo_t>& infos, StreamType type)
{
    LockGuard guard(m_lock);
    const L2AMediaType media = _getL2AMediaType(type);
    m_L2AStateDict[media].streamInfos = infos;
    // The ceiling for RaiseQueue grows with the length of the list: about 31 for two entries and
    // 123 for three. The weights are left alone; ProcessAdaptiveSeg starts them afresh when their
    // count no longer fits.
    Q_threshold[media] = kReact * std::pow(kVl, static_cast<double>(infos.size()));
    DASH_LOG("Q_threshold [%f] type[%d]", Q_threshold[media], static_cast<int>(type));
}

void L2ALLBitrateSwitcher::SetMaxSegDuration(uint32_t durationMs)
{
    LockGuard guard(m_lock);
    m_L2AStateDict[L2A_VIDEO].segment_duration_ms = durationMs;
    m_L2AStateDict[L2A_AUDIO].segment_duration_ms = durationMs;
    DASH_LOG("m_maxSegDuration[%u]", durationMs);
}

// The window holds a sample for each engine pass of the last 50 ms. While the engine thread rests no bytes arrive and
// the estimate stands still, so the passes that it left out would each have added the sample that comes now.
void L2ALLBitrateSwitcher::UpdateBitrateSelection(long long nowMs, uint32_t bufferMs, int bandwidth, bool sleeping)
{
    LockGuard guard(m_lock);
    // The lower bound still yields one sample when the clock steps back or a call comes early; the
    // upper bound stops once the whole window would be replaced.
    const int64_t passes =
        m_lastSampleMs == kNoSampleYet ? 1 : std::clamp<int64_t>((nowMs - m_lastSampleMs) / kPassMs, 1, kWindowLength);
    m_lastSampleMs = nowMs;
    // Takes m_lock a second time on the same thread, so the lock has to allow that.
    for (int64_t pass = 0; pass < passes; ++pass) UpdataBufferDurationList(bufferMs, bandwidth, sleeping);
}

void L2ALLBitrateSwitcher::UpdataBufferDurationList(uint32_t /*bufferMs*/, int bandwidth, bool /*sleeping*/)
{
    LockGuard guard(m_lock);
    DASH_LOG("curbandidth %f Kbps ", ToKbps(bandwidth));
    AppendToHistory(m_throughputWindow, ToKbps(bandwidth));
}

void L2ALLBitrateSwitcher::SetPlaceHolderBitrate(int bitrate, StreamType type)
{
    LockGuard guard(m_lock);
    DASH_LOG("SetPlaceHolderBitrate bitrate [%d] type [%d]", bitrate, static_cast<int>(type));
    const L2AMediaType media = _getL2AMediaType(type);
    L2AState& state = m_L2AStateDict[media];
    state.placeholderBitrate = ToKbps(bitrate);
    DASH_LOG("SetPlaceHolderBitrate type[%d] placeholder [%f] Kbps", static_cast<int>(type), state.placeholderBitrate);

    m_latency_ms = ReadLatencyMs(*m_settingMgr);
    // The selector takes bit/s, unlike the placeholder, and limits its step by the old last_index,
    // which WarmStart then replaces.
    WarmStart(media, _simpleBitrateSelector(bitrate, m_latency_ms, state));
}

// Restarts learning as if index had just been chosen with certainty. The index must lie within the
// list unless that is empty.
void L2ALLBitrateSwitcher::WarmStart(L2AMediaType media, int index)
{
    L2AState& state = m_L2AStateDict[media];
    const size_t count = state.streamInfos.size();
    state.last_index = index;
    DASH_LOG("last_index [%d]", index);
    DASH_LOG("bitrateCount %d", static_cast<int>(count));

    L2AParams& params = m_L2AParamDict[media];
    params.Q = kVl;
    params.w.assign(count, 0.0);
    params.prev_w.assign(count, 0.0);
    // StepWeights builds w from prev_w, so the starting point goes here while the zeros in w only
    // supply its size.
    if (count > 0) params.prev_w[index] = 1.0;
    // One flag serves all media types, so a warm start of one stream turns single steps off for
    // the others as well.
    bEnableStepChange = false;
}

// Works in stages: bring the index into the list, leave if the rule is not ready, switched off or
// short of buffer, then learn from the current throughput, choose, and record the choice. An early
// exit leaves the weights and the queue untouched.
int L2ALLBitrateSwitcher::ProcessAdaptiveSeg(int curIdx, uint32_t bufferMs, int bandwidth, StreamType type)
{
    DASH_LOG("Input parameter curbandwith is %f kbps buf_health[%d]", ToKbps(bandwidth), static_cast<int>(bufferMs));
    LockGuard guard(m_lock);
    const L2AMediaType media = _getL2AMediaType(type);
    L2AState& state = m_L2AStateDict[media];

    // Even when the rule decides nothing, it brings a stream back into a list that has become shorter.
    const int stayIdx = m_enableSwitch && !state.streamInfos.empty() ? ClampIndex(curIdx, state.streamInfos) : curIdx;
    if (state.streamInfos.size() < kFewestRepresentations || state.placeholderBitrate <= kReadyAboveKbps) {
        DASH_LOG("not ready type [%d]", static_cast<int>(type));
        return stayIdx;
    }

    const double measured = MeasuredOrPlaceholder(bandwidth, state);
    const std::vector<double> bitrates = BitratesKbps(state);
    if (!m_enableSwitch) {
        // With -1 as the last choice, the single step in Choose leads to index 0 once switching
        // resumes, provided that the throughput carries it.
        state.last_index = kNoStreamIndex;
        if (curIdx != kNoStreamIndex) bEnableStepChange = true;
        return kNoStreamIndex;
    }

    const bool lowLatency = m_settingMgr->Get<bool>({"streaming", "lowLatencyEnabled"});
    DASH_LOG("is_LLDASH [%d]", lowLatency);
    const double throughput = Throughput(measured, bufferMs, state);
    // Stays when the next segment would take longer to download than the buffer lasts. A 4000 ms
    // segment at 2000 kbit/s over 4000 kbit/s needs 2000 ms; a buffer of 1500 ms gives 3000 on the
    // right, less than 4000, so nothing moves.
    if (lowLatency && state.segment_duration_ms > bufferMs * throughput / _getBitrateByIndex(stayIdx, state)) {
        DASH_LOG("buffer health is bad [%d]", static_cast<int>(bufferMs));
        return stayIdx;
    }

    // A refresh or the variant filter changes the list without a warm start.
    if (m_L2AParamDict[media].w.size() != bitrates.size()) WarmStart(media, stayIdx);
    m_playbackRate = ReadPlaybackRate(*m_settingMgr);
    const double segmentSec = state.segment_duration_ms / double{kMsPerSecond};
    Learn(m_L2AParamDict[media], bitrates, {segmentSec, m_playbackRate, throughput});

    const int index = Choose(media, bitrates, throughput);
    DASH_LOG("bandwidths_Kbps[index] [%f] index [%d] last_throughput_Kbps[%f] [%d]", bitrates[index], index, throughput,
             static_cast<int>(type));
    // The choice leaves no headroom, so a larger queue makes the next weight step stronger.
    if (bitrates[index] >= throughput) RaiseQueue(media);
    Remember(state, curIdx, index);
    return index;
}

// The result is above 0 in each case, which the divisions by it rely on: the caller has already
// checked the placeholder, and the thin-buffer case has a floor of 1 kbit/s.
double L2ALLBitrateSwitcher::Throughput(double measuredKbps, uint32_t bufferMs, const L2AState& state) const
{
    const double newest = m_throughputWindow.empty() ? state.placeholderBitrate : m_throughputWindow.back();
    double throughput =
        measuredKbps > kLowestThroughputKbps ? measuredKbps : std::max(state.placeholderBitrate, newest);
    // With less than half a segment buffered, only the newest sample counts, even if the
    // measurement passed in is higher. For 4000 ms segments this starts below 2000 ms.
    if (bufferMs < state.segment_duration_ms / 2.0) {
        throughput = std::max(kLowestThroughputKbps, newest);
        DASH_LOG("meet buffer limitation");
    }
    DASH_LOG("last_throughput_Kbps [%f]", throughput);
    return throughput;
}

int L2ALLBitrateSwitcher::Choose(L2AMediaType media, const std::vector<double>& bitratesKbps,
                                 double throughputKbps) const
{
    const int index = NearestToWeightedMean(bitratesKbps, m_L2AParamDict[media].w);
    DASH_LOG("bEnableStepChange [%s]", bEnableStepChange ? "true" : "false");

    // Any move, even one downwards, becomes a single step up for as long as the throughput carries that step.
    const int last = m_L2AStateDict[media].last_index;
    const int next = last + 1;
    const bool carriesNext = next < static_cast<int>(bitratesKbps.size()) && throughputKbps >= bitratesKbps[next];
    // If the last choice was 1 and the weights now favour 3, the result is 2 when the throughput
    // carries 2, and 3 otherwise. Before the first move after a warm start the learned index
    // stands as it is.
    if (!bEnableStepChange || index == last || !carriesNext) return index;

    DASH_LOG("step change , index reset from [%d] to [%d]", index, next);
    return next;
}

void L2ALLBitrateSwitcher::RaiseQueue(L2AMediaType media)
{
    double& queue = m_L2AParamDict[media].Q;
    // A queue of 1.44 is lifted to kVl first and then doubled to about 7.89; one of 10 becomes 20,
    // as long as the ceiling allows it.
    queue = std::min(kReact * std::max(kVl, queue), Q_threshold[media]);
    DASH_LOG("reset Q [%f]", queue);
}

void L2ALLBitrateSwitcher::Remember(L2AState& state, int curIdx, int newIdx)
{
    // Stored before the early return, because Choose needs the last index even when the stream
    // stays.
    state.last_index = newIdx;
    if (newIdx == curIdx) return;

    bEnableStepChange = true;
    // From now on the bitrate of the new choice stands in when no bandwidth is measured.
    state.placeholderBitrate = _getBitrateByIndex(newIdx, state);
    DASH_LOG("placeholderBitrate update to [%f] Kbps", state.placeholderBitrate);
}

}  // namespace Dashcommon
