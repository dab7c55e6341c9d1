// Fetching the media segments of a large presentation piece by piece, so that audio and video stay close together.
#include <algorithm>

#include "download/CDashDownLoadMgr.h"
#include "download/RetryPolicy.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

// Audio requests this much smaller than the video's say more about latency than about bandwidth.
constexpr uint64_t kNegligibleAudioRatio = 20;

}  // namespace

void CDashDownLoadMgr::downloadTrunCase(StreamType type)
{
    Track& track = m_tracks[type];
    if (!isMidSegment(type) && !beginSampleGroups(type)) return;

    if (!m_pDataHandler->IsTrunDownloadEnabled(type)) {
        // The segment's own header, or a server without ranges, has ended the mode: the rest comes in one request.
        narrowToNextRange(type, {});
        downloadFragment(FragmentIdOf(type), &track.segment, /*noBandwidthSample=*/false);
    } else if (m_pDataHandler->GetMoofEndFlag(type)) {
        downloadSampleGroup(type);
    } else {
        downloadHeaderChunk(type);
    }
}

// Answers whether a media segment was chosen. An initialisation segment is simply begun.
bool CDashDownLoadMgr::beginSampleGroups(StreamType type)
{
    Track& track = m_tracks[type];
    const TypeWords& words = WordsOf(type);
    const bool afterSegment = m_pDataHandler->GetSegmentEndFlag(type);
    if (afterSegment && type == StreamType::Video) {
        DASH_LOG("[Video Download]New segment, select new representation m_blockVideoSwitchCount[%d]",
                 m_blockVideoSwitchCount);
    } else if (afterSegment) {
        DASH_LOG("[Audio Download]New segment, select new representation");
    }
    if (!selectNextSegment(type, afterSegment)) return false;

    if (track.segment.segmentType != segment_type_t::Media) {
        downloadFragment(FragmentIdOf(type), &track.segment, /*noBandwidthSample=*/false);
        DASH_LOG("%sblock %s stream switch", words.downloadTag, words.word);
        blockStreamSwitch(type);
        return false;
    }
    track.progress.inSampleGroups = true;
    m_pDataHandler->SetSampleEndFlag(type, false);
    m_pDataHandler->SetSegmentEndFlag(type, false);
    // The later fragments of the segment before have set it again.
    m_pDataHandler->SetMoofEndFlag(type, false);
    return true;
}

void CDashDownLoadMgr::downloadHeaderChunk(StreamType type)
{
    Track& track = m_tracks[type];
    const uint32_t bytes = HeaderChunkBytes(type, track.segment.bandwidth);
    SampleGroup chunk;
    chunk.lastByte = static_cast<int64_t>(track.progress.receivedBytes) + bytes - 1;
    narrowToNextRange(type, chunk);

    DASH_LOG("%stry to get moof segment url[%s] range [%s]", WordsOf(type).downloadTag,
             MaskSecrets(track.segment.segmenturl).c_str(), track.segment.downloadingRange.c_str());
    downloadFragment(FragmentIdOf(type), &track.segment, /*noBandwidthSample=*/bytes <= kMinHeaderChunkBytes);
}

void CDashDownLoadMgr::takeSampleTable(StreamType type)
{
    Track& track = m_tracks[type];
    SampleEntry& samples = track.progress.samples;
    SampleEntry* table = nullptr;
    samples = m_pDataHandler->GetCurTrunInfo(type, &table) ? *table : SampleEntry{};

    const bool onDemandVideo = type == StreamType::Video && !m_pDataHandler->isLive();
    const uint64_t groupUs = onDemandVideo ? VideoGroupDurationUs(samples, track.segment.bandwidth) : kSampleGroupUs;
    track.samplesPerGroup = SamplesPerGroup(samples, groupUs, track.samplesPerGroup);
    if (type == StreamType::Video) {
        DASH_LOG("[Video Download]Set m_iVideoInterval to be [%u] time_interval to be [%" PRIu64
                 "] Fragment sample_count[%u]",
                 track.samplesPerGroup, groupUs, samples.sampleCount);
    } else {
        DASH_LOG("[Audio Download]Set m_iAudioInterval to be [%u] Fragment sample_count[%u]", track.samplesPerGroup,
                 samples.sampleCount);
    }
}

void CDashDownLoadMgr::downloadSampleGroup(StreamType type)
{
    Track& track = m_tracks[type];
    const SegmentProgress& progress = track.progress;
    if (progress.sampleIndex == 0) takeSampleTable(type);
    const SampleGroup group =
        PlanSampleGroup(progress.samples, progress.receivedBytes, progress.sampleIndex, track.samplesPerGroup);
    narrowToNextRange(type, group);

    const TypeWords& words = WordsOf(type);
    DASH_LOG("%stry to get %u samples(start sample index %u) segment [%s] range [%s]", words.downloadTag,
             group.sampleCount, progress.sampleIndex, MaskSecrets(track.segment.segmenturl).c_str(),
             track.segment.downloadingRange.c_str());
    DASH_LOG("%s%cduration [%" PRIu64 "]", words.downloadTag, words.title[0], group.durationUs);

    const uint32_t ownBandwidth = track.segment.bandwidth;
    const bool negligible = type == StreamType::Audio && ownBandwidth > 0 &&
                            m_tracks[StreamType::Video].segment.bandwidth > kNegligibleAudioRatio * ownBandwidth;
    downloadFragment(FragmentIdOf(type), &track.segment, negligible);
}

// A segment may itself be a range of a larger file, and a group counts its bytes from the segment's first.
void CDashDownLoadMgr::narrowToNextRange(StreamType type, const SampleGroup& group)
{
    Track& track = m_tracks[type];
    const ByteRange whole = ParseByteRange(track.segment.segmentRange);
    const int64_t first = SaturatingAdd(whole.first, static_cast<int64_t>(track.progress.receivedBytes));
    int64_t last = group.lastByte == kOpenRangeEnd ? whole.last : SaturatingAdd(whole.first, group.lastByte);
    if (whole.last != kOpenRangeEnd) last = std::min(last, whole.last);

    track.segment.downloadingRange = buildRangeStringWithStartAndEnd(first, last);
    track.segment.sampleIndex = group.sampleCount;
    track.segment.sampleTimeOffsetUs = SaturateCast<int64_t>(group.durationUs);
}

bool CDashDownLoadMgr::hasReachedSegmentEnd(const Completion& done) const
{
    const SegmentProgress& progress = m_tracks[done.segment->streamType].progress;
    if (!progress.inSampleGroups || done.unit.httpStatus == kHttpRangeNotSatisfiable || done.unit.received == 0)
        return true;

    const ByteRange whole = ParseByteRange(done.segment->segmentRange);
    const int64_t next = SaturatingAdd(whole.first, static_cast<int64_t>(progress.receivedBytes));
    if (whole.last != kOpenRangeEnd && next > whole.last) return true;
    if (const int64_t length = done.unit.resourceLength; length != kUnknownLength) return next >= length;

    const int64_t askedLast = ParseByteRange(done.segment->downloadingRange).last;
    return askedLast == kOpenRangeEnd || next <= askedLast;
}

bool CDashDownLoadMgr::UpdateSampleIndexCB(StreamType type)
{
    if (!m_pDataHandler->IsTrunDownloadEnabled(type)) return false;
    Track& track = m_tracks[type];
    SegmentProgress& progress = track.progress;
    if (!progress.inSampleGroups) return true;

    const TypeWords& words = WordsOf(type);
    if (m_pDataHandler->GetMoofEndFlag(type)) {
        DASH_LOG("%sm_i%sSampleIndex[%u]", words.downloadTag, words.title, progress.sampleIndex);
        progress.sampleIndex += track.segment.sampleIndex;
        DASH_LOG("%sUpdated: m_i%sSampleIndex[%u] total sample count[%u]", words.downloadTag, words.title,
                 progress.sampleIndex, progress.samples.sampleCount);
    }
    if (isMidSegment(type)) return false;

    m_pDataHandler->SetSampleEndFlag(type, true);
    m_pDataHandler->SetSegmentEndFlag(type, true);
    m_pDataHandler->SetMoofEndFlag(type, false);
    DASH_LOG("%smoof done,next fragment", words.downloadTag);
    return true;
}

int CDashDownLoadMgr::UpdateSampleDuration(StreamType type)
{
    const Track& track = m_tracks[type];
    if (!m_pDataHandler->IsTrunDownloadEnabled(type)) {
        DASH_LOG("not trun /sidx cases");
    } else if (track.progress.inSampleGroups && m_pDataHandler->GetMoofEndFlag(type)) {
        // A table that claims more than the manifest must not hold this type back for good.
        const int64_t segmentUs = SaturatingMul(track.segment.duration, kUsPerMs);
        countDownloadedUpTo(
            type, std::min(SaturatingAdd(track.progress.countedUs, track.segment.sampleTimeOffsetUs), segmentUs));
    }
    return kErrNone;
}

int CDashDownLoadMgr::UpdateSegmentDuration(StreamType type, uint64_t durationUs)
{
    if (m_pDataHandler->IsTrunDownloadEnabled(type)) DASH_LOG("not normal cases");
    // After sample groups this adds what their table did not cover, such as further fragments.
    if (type != StreamType::Text) countDownloadedUpTo(type, SaturateCast<int64_t>(durationUs));
    return kErrNone;
}

void CDashDownLoadMgr::countDownloadedUpTo(StreamType type, int64_t inSegmentUs)
{
    Track& track = m_tracks[type];
    if (inSegmentUs <= track.progress.countedUs) return;
    UpdateStreamTimestamp(type, track.segment.mediaTimeStartUs, inSegmentUs - track.progress.countedUs);
    track.progress.countedUs = inSegmentUs;
}

}  // namespace dashengine
