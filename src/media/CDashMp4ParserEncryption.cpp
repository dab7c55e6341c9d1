// The readers of what the decryptor takes beside the samples. The boxes pass unchanged; they are only checked to hold
// what they declare, so that the decryptor does not read beyond them.
#include <algorithm>

#include "media/CDashMp4Parser.h"
#include "media/MediaLog.h"

namespace dashengine {
namespace {

constexpr uint32_t kSeig = FourCC("seig");
constexpr uint32_t kSencOverridesTrack = 0x000001;
constexpr uint32_t kSencSubsamples = 0x000002;
constexpr size_t kSencOverrideSize = 20;  // algorithm, vector length and key id
constexpr size_t kSubsampleSize = 6;
constexpr size_t kKeyIdSize = 16;
constexpr size_t kSeigEntrySize = 4 + kKeyIdSize;  // without a constant vector
constexpr size_t kGroupRunSize = 8;

// The 'senc' entries in order: so many samples, each with a vector of so many bytes.
struct VectorRun {
    uint64_t sampleCount;
    uint8_t vectorSize;
};
using VectorRuns = std::vector<VectorRun>;

SampleProtection ReadSeigEntry(BoxReader& r)
{
    r.Skip(2);  // reserved, and the pattern
    const SampleProtection protection{r.U8() != 0, r.U8()};
    r.Skip(kKeyIdSize);
    if (protection.isProtected && protection.perSampleIvSize == 0) r.Skip(r.U8());  // the constant vector
    return protection;
}

// Each sample's vector as its group gives it, and the track's default outside the groups. False when a group's
// description is missing, or a sample outside the groups has no default.
bool VectorsByGroup(const TrafProtection& traf, const _STrackInfo* track, uint32_t count, VectorRuns& runs)
{
    const SampleProtection* byDefault = track && track->protection ? &*track->protection : nullptr;
    const auto groupOf = [&](uint32_t index) -> const SampleProtection* {
        if (index == 0) return byDefault;
        if (index > kFragmentGroupBase) return ElementAt(traf.groups, static_cast<int>(index - kFragmentGroupBase - 1));
        return track ? ElementAt(track->protectionGroups, static_cast<int>(index - 1)) : nullptr;
    };

    uint64_t left = count;
    const auto add = [&](uint64_t samples, const SampleProtection* protection) {
        samples = std::min(samples, left);
        if (samples == 0) return true;
        if (!protection) return false;
        runs.push_back({samples, protection->perSampleIvSize});
        left -= samples;
        return true;
    };
    for (auto run = traf.groupRuns.begin(); run != traf.groupRuns.end() && left > 0; ++run)
        if (!add(run->sampleCount, groupOf(run->descriptionIndex))) return false;
    return add(left, byDefault);
}

bool SencEntriesFit(BoxReader r, uint32_t count, bool hasSubsamples, const VectorRuns& runs)
{
    if (!hasSubsamples) {
        uint64_t total = 0;  // below 2^62: a run has fewer than 2^32 samples, and there are fewer than 2^21 runs
        for (const VectorRun& run : runs) total += run.sampleCount * run.vectorSize;
        return total <= r.Remaining();
    }
    // Each entry holds at least its subsample count, which bounds the walk by the box.
    if (!r.CanRead(count, sizeof(uint16_t))) return false;
    for (const VectorRun& run : runs) {
        for (uint64_t i = 0; i < run.sampleCount && r.Ok(); ++i) {
            r.Skip(run.vectorSize);
            r.Skip(uint64_t{r.U16()} * kSubsampleSize);
        }
    }
    return r.Ok();
}

}  // namespace

TrafProtection& CDashMp4Parser::_CurrentTraf()
{
    if (m_trafProtections.empty()) m_records.Append(m_trafProtections, {});
    return m_trafProtections.back();
}

// Its samples' groups may come after it. A 'traf' has one at most: of two, the decryptor might read the unchecked one.
int CDashMp4Parser::_ReadSenc(BoxReader& r)
{
    TrafProtection& traf = _CurrentTraf();
    if (traf.senc) {
        PARSER_LOG("readSENC, a second senc in the traf");
        return kProcessInvalidBox;
    }
    traf.senc = {r.Position(), r.Size()};
    return kProcessOk;
}

int CDashMp4Parser::_ReadSbgp(BoxReader& r)
{
    const uint8_t version = r.FullBoxHeader().version;
    if (r.FourCC() != kSeig) return _SkipBox(r);
    if (version == 1) r.U32();  // grouping_type_parameter
    const uint32_t count = r.U32();
    if (!r.CanRead(count, kGroupRunSize)) return _Overrun("readSBGP", r);

    m_records.Spend(uint64_t{count} * sizeof(SampleGroupRun));
    std::vector<SampleGroupRun> runs;
    runs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) runs.push_back({r.U32(), r.U32()});
    _CurrentTraf().groupRuns = std::move(runs);
    return kProcessOk;
}

int CDashMp4Parser::_ReadSgpd(BoxReader& r, std::vector<SampleProtection>& groups)
{
    const uint8_t version = r.FullBoxHeader().version;
    if (r.FourCC() != kSeig) return _SkipBox(r);
    const uint32_t defaultLength = version >= 1 ? r.U32() : 0;
    if (version >= 2) r.U32();  // default_group_description_index
    const uint32_t count = r.U32();
    if (!r.CanRead(count, kSeigEntrySize)) return _Overrun("readSGPD", r);

    m_records.Spend(uint64_t{count} * sizeof(SampleProtection));
    std::vector<SampleProtection> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        if (version == 0) {
            read.push_back(ReadSeigEntry(r));
            continue;
        }
        BoxReader entry(r.Bytes(defaultLength != 0 ? defaultLength : r.U32()));
        read.push_back(ReadSeigEntry(entry));
        if (!entry.Ok()) r.Fail();
    }
    if (!r.Ok()) return _Overrun("readSGPD", r);
    groups = std::move(read);
    return kProcessOk;
}

int CDashMp4Parser::_CheckSencs() const
{
    for (const TrafProtection& traf : m_trafProtections)
        if (traf.senc && _CheckSenc(traf) == kProcessInvalidBox) return kProcessInvalidBox;
    return kProcessOk;
}

// The vectors may be as long as the track's default, or as the box itself says, for every sample; or each as long as
// its group says. The box is refused only when none of these fits it.
int CDashMp4Parser::_CheckSenc(const TrafProtection& traf) const
{
    const auto [position, end] = *traf.senc;
    BoxReader r(m_boxData.data(), end);
    r.Skip(position);
    const uint32_t flags = r.FullBoxHeader().flags;
    const _STrackInfo* track = ElementAt(m_tracks, traf.trackIndex);
    // A plain value, not an optional: some compilers take a read after the check for one that may be unset.
    constexpr int kUnknownVectorSize = -1;
    int trackSize = track && track->protection ? track->protection->perSampleIvSize : kUnknownVectorSize;
    if (flags & kSencOverridesTrack) {
        const ByteSpan override = r.Bytes(kSencOverrideSize);
        if (r.Ok()) trackSize = override.begin()[3];
    }
    const uint32_t count = r.U32();
    const bool hasSubsamples = (flags & kSencSubsamples) != 0;
    if (!r.Ok()) return _Overrun("readSENC", r);

    std::vector<VectorRuns> readings;
    if (trackSize != kUnknownVectorSize) readings.push_back({{count, static_cast<uint8_t>(trackSize)}});
    if (VectorRuns byGroup; VectorsByGroup(traf, track, count, byGroup)) readings.push_back(std::move(byGroup));
    if (readings.empty()) {
        if (!r.CanRead(count, hasSubsamples ? sizeof(uint16_t) : 0)) return _Overrun("readSENC", r);
        return _SkipBox(r);
    }
    const bool fits = std::any_of(readings.begin(), readings.end(), [&](const VectorRuns& reading) {
        return SencEntriesFit(r, count, hasSubsamples, reading);
    });
    return fits ? kProcessOk : _Overrun("readSENC", r);
}

}  // namespace dashengine
