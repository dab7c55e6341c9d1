// The writer's side of the output: records, clearing, the buffered duration and the growth of a buffer.
#include "media/CDashOutputManager.h"

#include <algorithm>

#include "util/DashCalcUtil.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

namespace dashengine {
namespace {

using Dashcommon::LockGuard;
using Dashcommon::MaskSecrets;

// The test in GrowIfDue lets exactly this many reports pass, so the eleventh is the first that can
// enlarge the buffer.
constexpr int kOverflowsBeforeGrowth = 10;
constexpr int kMaxGrowths = 3;
// Whichever limit is met first ends the growth: a buffer of 1 MiB reaches this one after two
// doublings, before kMaxGrowths counts.
constexpr unsigned kMaxGrownSize = 4 * 1024 * 1024;

constexpr int kPreloadingClientId = 1;
constexpr int kDownloadManagerClientId = 3;

constexpr PerType<const char*> kNames{{"Video", "Audio", "Subtitle"}};
constexpr PerType<const char*> kNoRecordTexts{{"ERROR!! OnNewOutputData m_outputVideoDataHistory empty",
                                               "ERROR!! OnNewOutputData outputDataHistory empty",
                                               "ERROR!! m_outputSubtitleDataHistory  empty"}};

}  // namespace

CDashOutputManager::CDashOutputManager()
{
    DASH_LOG("autowake : CDashOutputManager::CDashOutputManager() true");
}

void CDashOutputManager::Init(Dashcommon::CPlayerSupport* playerSupport, IOutputSource* source,
                              DashSettingMgr* settings)
{
    m_playerSupport = playerSupport;
    m_source = source;
    m_settingMgr = settings;
}

const char* CDashOutputManager::NameOf(StreamType type)
{
    return kNames[type];
}

void CDashOutputManager::SetSupportTcType(bool video, bool audio, bool subtitle)
{
    m_outputs[StreamType::Video].isPresent = video;
    m_outputs[StreamType::Audio].isPresent = audio;
    m_outputs[StreamType::Text].isPresent = subtitle;
}

Dashcommon::IOutputBuffer* CDashOutputManager::GetOutputBuffer(StreamType type)
{
    Output* output = m_outputs.Find(type);
    return output ? &output->buffer : nullptr;
}

// A type without an output answers true, so that it does not hold up the caller for want of a
// record.
bool CDashOutputManager::CanCreateNewOutSegment(StreamType type)
{
    Output* output = m_outputs.Find(type);
    if (!output) return true;
    const LockGuard guard(output->lock);
    return !output->history.Full();
}

// Unlike CanCreateNewOutSegment, this answers false for a type without an output, as there is
// nothing to refill.
bool CDashOutputManager::WantsRefill(StreamType type)
{
    Output* output = m_outputs.Find(type);
    if (!output || !IsBelowRefillMark(output->buffer)) return false;
    const LockGuard guard(output->lock);
    return !output->history.Full();
}

// Closes the newest record and opens the next. It must run before the segment's first bytes are
// counted, because OnNewOutputData adds to whichever record is newest. A type without an output
// succeeds with nothing recorded.
int CDashOutputManager::CreateNewOutSegment(const Segment_t* segment)
{
    if (!segment) {
        DASH_LOG("Invalid input segment[NULL]!!!!!!!!!!!");
        return kProcessFail;
    }
    Output* output = m_outputs.Find(segment->streamType);
    if (!output) return kProcessOk;

    const LockGuard guard(output->lock);
    OutSegmentRing& history = output->history;
    const char* name = NameOf(segment->streamType);
    // Tested before anything is changed, so a failure leaves the previous record open and the call
    // can be repeated once a record is free.
    if (history.Full()) {
        DASH_LOG("no %s OutSegment object is available", name);
        return kProcessFail;
    }
    if (OutSegment_t* previous = history.Newest()) {
        // Later bytes go to the new record, so what has been counted in so far is the final size
        // of this one.
        previous->total_size = previous->in_size;
        DASH_LOG("%s OldOutSegment: segmentUrl[%s],oldPosition[%d], total size[%" PRIu64 "]", name,
                 MaskSecrets(previous->url).c_str(), previous->m_outSegIndex, previous->total_size);
    } else if (segment->streamType == StreamType::Video) {
        m_lastVideoBandwidth = segment->bandwidth;  // the first bandwidth after a clear is no change
    }

    OutSegment_t& record = history.Open();
    record.url = segment->segmenturl;
    record.streamType = segment->streamType;
    record.bandwidth = segment->bandwidth;
    record.duration = Dashcommon::SaturateCast<uint64_t>(segment->duration);
    DASH_LOG("%s NewOutSegment: m_outSegIndex[%d] segmentUrl[%s] getPosition[%d] putPosition[%d]", name,
             record.m_outSegIndex, MaskSecrets(record.url).c_str(), history.GetPosition(), history.PutPosition());
    return kProcessOk;
}

// Call it after the write to the buffer, not before: the count releases bytes to the reader, and
// counting first would offer bytes that are not there yet. The segment only selects the type; the
// bytes go to that type's newest record.
void CDashOutputManager::OnNewOutputData(const Segment_t* segment, size_t bytes)
{
    if (!segment) return;
    DASH_LOG("OnNewOutputData segment url[%s]", MaskSecrets(segment->segmenturl).c_str());
    Output* output = m_outputs.Find(segment->streamType);
    if (!output) return;

    const LockGuard guard(output->lock);
    OutSegment_t* record = output->history.Newest();
    if (!record) {
        DASH_LOG("%s", kNoRecordTexts[segment->streamType]);
        return;
    }
    record->in_size += bytes;
    if (record->in_size < record->out_size) DASH_LOG("ERROR!! bad output data history");
}

// Adds the bytes already handed out to those recorded and unread: 5000 and 1200 give 6200.
// Clearing the output drops the second part, so the position then falls back to 5000. Bytes
// written but not yet counted are not included.
uint64_t CDashOutputManager::GetOutputPosition(StreamType type)
{
    Output* output = m_outputs.Find(type);
    if (!output) return 0;
    const LockGuard guard(output->lock);
    return output->handedOut + output->history.UnreadSize();
}

// With `all` set, `type` is ignored. The three outputs are cleared one after another, each under
// its own lock, so another thread can see one emptied and the next still full.
void CDashOutputManager::ClearOutputBuffer(StreamType type, bool all)
{
    if (!all) {
        if (Output* output = m_outputs.Find(type)) Clear(*output);
        return;
    }
    PerType<size_t> dropped;
    for (StreamType each : kAudioVideoText) dropped[each] = Clear(m_outputs[each]);
    DASH_LOG("output data deleted %zu,%zu,%zu", dropped[StreamType::Audio], dropped[StreamType::Video],
             dropped[StreamType::Text]);
}

// Under one lock, so that no pull finds records whose bytes are gone.
size_t CDashOutputManager::Clear(Output& output)
{
    const LockGuard guard(output.lock);
    // Records and bytes go, but handedOut, overflowCount and resizeCount stay: positions keep
    // counting, and a clear grants no further growth.
    output.history.Clear();
    return output.buffer.Clear();
}

// Measures a single stream, with video before audio before text, and does not add the streams up.
uint32_t CDashOutputManager::GetBufferDuration()
{
    const StreamType type = m_outputs[StreamType::Video].isPresent   ? StreamType::Video
                            : m_outputs[StreamType::Audio].isPresent ? StreamType::Audio
                                                                     : StreamType::Text;
    Output& output = m_outputs[type];
    const LockGuard guard(output.lock);
    DASH_LOG("%s getPosition[%d] putPosition[%d]", NameOf(type), output.history.GetPosition(),
             output.history.PutPosition());
    return output.history.UnreadDurationMs();
}

int64_t CDashOutputManager::GetmultiQueueDuration()
{
    const auto durationMs = m_settingMgr->Get<int64_t>({"streaming", "multiQueueDuration"});
    DASH_LOG("Debug:m_multiQueueDuration[%" PRId64 "]", durationMs);
    return durationMs;
}

void CDashOutputManager::UpdateOverFlowCount(StreamType type)
{
    Output* output = m_outputs.Find(type);
    if (!output) {
        DASH_LOG("invalid type %d", static_cast<int>(type));
        return;
    }
    const LockGuard guard(output->lock);
    ++output->overflowCount;
    DASH_LOG("type %d overflowcount increased to %" PRId64 " ", static_cast<int>(type), output->overflowCount);
}

// A ring of records that is full stops the processor as a full buffer does, but more room would not help.
void CDashOutputManager::ResizeOutputbuffer(StreamType type)
{
    // A report made while growth is switched off, or while the ring is full, is not counted, so
    // such reports bring no growth nearer once it is allowed again.
    if (!CanCreateNewOutSegment(type) || !IsGrowthAllowed()) return;
    UpdateOverFlowCount(type);
    // CanCreateNewOutSegment lets an unknown type through, and GrowIfDue indexes m_outputs without
    // a check, so such a type has to stop here.
    if (Dashcommon::IsAudioVideoOrText(type)) GrowIfDue(type);
}

// The two limits repeat those in GrowIfDue and must change together with them. Otherwise a caller
// would see progress toward a growth that never comes.
int64_t CDashOutputManager::OverflowsTowardGrowth(StreamType type)
{
    Output* output = m_outputs.Find(type);
    if (!output) return 0;
    const LockGuard guard(output->lock);
    const bool mayGrow = output->resizeCount < kMaxGrowths && output->buffer.MaxSize() < kMaxGrownSize;
    return mayGrow ? output->overflowCount : 0;
}

// The settings are read on each call, so a change takes effect with the next report.
bool CDashOutputManager::IsGrowthAllowed() const
{
    const auto enabled = m_settingMgr->Get<int64_t>({"streaming", "enableOutputbfferAutoIncrease"});
    if (enabled == 0) {
        DASH_LOG("Debug:enableOutputbfferAutoIncrease[%" PRId64 "]", enabled);
        return false;
    }
    const auto clientId = m_settingMgr->Get<int32_t>({"playerInfo", "clientId"});
    const bool isPreloading = m_settingMgr->Get<bool>({"playerInfo", "preloadingMode"});
    DASH_LOG(" client_id %d is_preloading_mode %s", clientId, isPreloading ? "true" : "false");
    // This client is left out only while it preloads, whereas the one tested below is left out in
    // any mode.
    if (clientId == kPreloadingClientId && isPreloading) {
        DASH_LOG("disable this func, this client does not read while it preloads");
        return false;
    }
    if (clientId == kDownloadManagerClientId) {
        DASH_LOG("disable this func, DMGR not need process data in output buffer");
        return false;
    }
    return true;
}

// The type must have an output. UpdateOverFlowCount has released the lock by now, so the
// conditions are tested afresh under this one.
void CDashOutputManager::GrowIfDue(StreamType type)
{
    Output& output = m_outputs[type];
    const LockGuard guard(output.lock);
    // At a count of 10 this still returns; at 11 it goes on.
    if (output.overflowCount <= kOverflowsBeforeGrowth || output.resizeCount >= kMaxGrowths) return;

    const unsigned oldMax = output.buffer.MaxSize();
    DASH_LOG("type %d output buffer size is no enough ,free %d   old_max_size %d", static_cast<int>(type),
             output.buffer.FreeSize(), oldMax);
    // Returning here keeps the count and leaves the setting on. It also bounds oldMax below 4 MiB,
    // so the doubling that follows cannot overflow.
    if (oldMax >= kMaxGrownSize) return;

    // Doubles up to the cap: 1 MiB becomes 2 MiB, but 3 MiB becomes 4 MiB and not 6. AdjustSize
    // has the last word on the size that is set.
    const unsigned newMax = std::min(2 * oldMax, kMaxGrownSize);
    output.buffer.SetMaxSize(output.buffer.AdjustSize(newMax));
    DASH_LOG("type %d resize outbuffer to %d free is %d  ", static_cast<int>(type), newMax, output.buffer.FreeSize());

    // The host allows one growth at a time.
    m_settingMgr->UpdateSettingJson(R"({"streaming":{"enableOutputbfferAutoIncrease":0}})");
    // The setting just switched off is shared by all types, so growth in one stops it for the
    // others too. The next one needs the setting turned on again and, for this type, eleven new
    // reports.
    output.overflowCount = 0;
    ++output.resizeCount;
}

}  // namespace dashengine
