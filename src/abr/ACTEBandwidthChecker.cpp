// The ACTE predictor's windows, acceptance test and estimate.
#include "abr/ACTEBandwidthChecker.h"

#include <algorithm>

#include "abr/Rates.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

// Receive reports enter AddRxTimeInfo, which puts each into a window of all reports and those that
// Accepts picks into a second one. Poll turns the sums of both into a new bandwidth once enough
// time or transfer has passed, then restarts its own totals. The windows outlast a poll, so an
// estimate can rest on reports that an earlier one has used.
constexpr uint64_t kWindowMs = 1500;

// An estimate of this many times the mean rate comes from a transmission time too short to measure.
constexpr int64_t kImplausibleFactor = 10;

float Ratio(uint64_t dividend, uint64_t divisor)
{
    return divisor == 0 ? 0 : static_cast<float>(dividend) / static_cast<float>(divisor);
}

float Kbps(const _ReceiveInfo_s& info)
{
    return Ratio(info.size * kBitsPerByte, info.duration);
}

int64_t Bps(const _ReceiveInfo_s& info)
{
    return SaturateCast<int64_t>(Ratio(info.size * kBpsPerBytePerMs, info.duration));
}

}  // namespace

// At most one old record leaves for each new one, and the limit is checked before the new duration
// counts, so the sum can exceed keepMs. With keepMs 1500 and two records of 800 ms, adding 100 ms
// drops the first and leaves 900. While keepMs is still 0, just the newest record stays.
void ACTEBandwidthPredictor::Window::Add(const _ReceiveInfo_s& record, uint64_t keepMs)
{
    if (sum.duration >= keepMs && !records.empty()) {
        sum.size -= records.front().size;
        sum.duration -= records.front().duration;
        records.pop_front();
    }
    records.push_back(record);
    sum.size += record.size;
    sum.duration += record.duration;
}

ACTEBandwidthPredictor::ACTEBandwidthPredictor() : BandwidthPredictorBase("ACTEBandwidthPredictor")
{
    DASH_LOG("Enter ACTEBandwidthPredictor");
}

void ACTEBandwidthPredictor::OnStart(int64_t /*nowMs*/)
{
    m_durationKeepThreshold = kWindowMs;
}

void ACTEBandwidthPredictor::SetSampleCount(int count)
{
    LockGuard guard(m_lock);
    BandwidthPredictorBase::SetSampleCount(count);
    m_durationKeepThreshold = kWindowMs;
}

void ACTEBandwidthPredictor::AddRxTimeInfo(long long fromMs, long long toMs, unsigned int bytes)
{
    LockGuard guard(m_lock);
    // The wall clock may have been set back between the two instants.
    const uint64_t transferMs = toMs > fromMs ? toMs - fromMs : 0;
    // The minimum of 1 ms keeps the window's duration above zero, while the poll total below gets
    // the raw time, which may be 0.
    const _ReceiveInfo_s record{bytes, std::max<uint64_t>(transferMs, 1)};

    m_origWindow.Add(record, m_durationKeepThreshold);
    const _ReceiveInfo_s& sum = m_origWindow.sum;
    DASH_LOG("received %" PRIu64 " bytes in %" PRIu64 " ms, window %" PRIu64 " bytes in %" PRIu64
             " ms, mean %.2f kbps, mean size %" PRIu64 ", threshold %" PRIu64 " ms",
             record.size, record.duration, sum.size, sum.duration, Kbps(sum), sum.size / m_origWindow.records.size(),
             m_durationKeepThreshold);

    // The record must already be in m_origWindow, whose means include it, and m_lastAccepted still
    // holds the verdict on the record before. The first report equals its own mean and is
    // accepted.
    m_lastAccepted = Accepts(record);
    if (m_lastAccepted) m_filterWindow.Add(record, m_durationKeepThreshold);

    m_pollBytes += bytes;
    m_pollTransferTime += transferMs;
}

// A large, slow record opens a chunk, the wait for it included; the fast records right behind it are the chunk's rest.
bool ACTEBandwidthPredictor::Accepts(const _ReceiveInfo_s& record) const
{
    const bool large = m_origWindow.records.size() * record.size >= m_origWindow.sum.size;
    const float rate = Kbps(record);
    const float meanRate = Kbps(m_origWindow.sum);
    return (large && rate <= meanRate) || (rate >= meanRate && m_lastAccepted);
}

void ACTEBandwidthPredictor::Poll(int64_t nowMs)
{
    const int64_t elapsedMs = nowMs - m_lastPollTime;
    // A clock set back gives a negative difference; counting it as over avoids waiting until the
    // clock has caught up.
    const bool intervalOver = elapsedMs > m_monitorInterval || elapsedMs < 0;

    if (m_pollBytes == 0 || m_pollTransferTime == 0) {
        DASH_LOG("No data 0 Mbps");
        if (intervalOver) LogEstimate();
        return;
    }
    if (m_filterWindow.sum.duration == 0 || m_origWindow.sum.duration == 0) {
        DASH_LOG("m_durationFilter or m_durationOrig is zero");
        return;
    }
    // Overlapping transfers can add up to the interval before it has passed, and then the estimate
    // comes early.
    if (!intervalOver && m_pollTransferTime < m_monitorInterval) return;

    m_currentBandwidth = Estimate();
    LogEstimate();
    m_lastPollTime = nowMs;
    m_pollBytes = 0;
    m_pollTransferTime = 0;
}

// The accepted bytes took the time to generate them, at the mean rate, and the time to transmit them.
int ACTEBandwidthPredictor::Estimate() const
{
    const _ReceiveInfo_s& all = m_origWindow.sum;
    const _ReceiveInfo_s& accepted = m_filterWindow.sum;
    if (all.size == 0) return 0;

    // If all reports hold 300000 bytes in 1500 ms, the mean is 200 bytes per ms. Accepted reports
    // of 100000 bytes in 700 ms then took 500 ms to generate and 200 ms to transmit, which gives
    // 500 bytes per ms.
    const auto generateMs = SaturateCast<uint64_t>(static_cast<float>(accepted.size) / Ratio(all.size, all.duration));
    // The min stops the unsigned difference from wrapping. If no time is left, Ratio yields 0 and
    // the mean rate is used below.
    const uint64_t transmissionMs = accepted.duration - std::min(generateMs, accepted.duration);
    DASH_LOG("m_sizeFilter = %" PRIu64 ", m_durationFilter =%" PRIu64 ", generate_duration %" PRIu64
             " ms, transmission_duration %" PRIu64 " ms\n",
             accepted.size, accepted.duration, generateMs, transmissionMs);

    const int64_t meanBps = Bps(all);
    const int64_t transmissionBps = Bps({accepted.size, transmissionMs});
    const bool plausible = transmissionBps >= meanBps && transmissionBps < kImplausibleFactor * meanBps;
    return SaturateCast<int>(plausible ? transmissionBps : meanBps);
}

void ACTEBandwidthPredictor::LogEstimate() const
{
    DASH_LOG("Measure the bitrate %d kbps, (%d kbps)\n", m_currentBandwidth / kBpsPerKbps,
             SaturateCast<int>(Bps(m_origWindow.sum) / kBpsPerKbps));
}

}  // namespace Dashcommon
