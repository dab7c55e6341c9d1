/*
 * Serves a live presentation over HTTP by an adjustable clock, and traces received samples back to
 * the tracks that made them. The hook that SetHook installs passes each request to Answer, which
 * picks the manifest, the time, a remote Period or a track's file by the end of the path. Segments
 * are generated on demand, and FindSource generates them again to compare, so a track must give
 * the same bytes for the same time. The presentation, the published tracks and the refusals share
 * one mutex, while the clock is atomic, so NowMs needs no lock.
 */
#include "e2e/harness/LiveOrigin.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "e2e/harness/Presentation.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using testsupport::Mp4Sample;
using testsupport::Request;
using testsupport::Response;

int64_t MachineMs()
{
    return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

template <typename Visit>
void ForEachTrack(const LivePresentation& presentation, Visit visit)
{
    for (const LivePeriod& period : presentation.periods)
        for (const LiveSet& set : period.sets)
            for (const LiveTrack& track : set.tracks) visit(period, track);
}

// The segment, cut after each fragment.
std::vector<std::string> ChunksOf(const LiveTrack& track, int64_t startMs)
{
    std::vector<std::string> chunks(1);
    for (const auto& box : testsupport::SplitBoxes(track.media.Segment(track.media.IndexAt(startMs)))) {
        chunks.back() += box.bytes;
        // The extra boxes follow 'styp' and so travel in the first chunk, ahead of the first
        // fragment.
        if (box.type == "styp" && track.boxes) chunks.back() += track.boxes(startMs);
        if (box.type == "mdat") chunks.emplace_back();
    }
    // Each 'mdat' opens a new entry, so one is left over at the end; anything after the final
    // 'mdat' is dropped with it.
    chunks.pop_back();
    return chunks;
}

// The track that has the sample, and the samples of the segment that it is in.
std::pair<std::string, Samples> FindSource(const std::map<std::string, Synthetic>& tracks, const Mp4Sample& sample)
{
    // The decode time is used as milliseconds to find the one segment of each track that could
    // hold the sample, so only that segment is generated and searched.
    for (const auto& [id, track] : tracks) {
        Samples segment = testsupport::ExtractSamples(
            track.Init() + track.Segment(track.IndexAt(static_cast<int64_t>(sample.decodeTime))));
        if (std::count(segment.begin(), segment.end(), sample)) return {id, std::move(segment)};
    }
    std::ostringstream text;
    text << "no track has the sample " << sample << " " << sample.bytes.substr(0, sample.bytes.find(';'));
    throw std::runtime_error(text.str());
}

}  // namespace

bool Stretch::operator==(const Stretch& other) const
{
    return std::tie(trackId, startMs, endMs) == std::tie(other.trackId, other.startMs, other.endMs);
}

std::ostream& operator<<(std::ostream& out, const Stretch& stretch)
{
    return out << stretch.trackId << " " << stretch.startMs << "-" << stretch.endMs;
}

std::string LiveOrigin::Publish(LivePresentation presentation, LiveClock clock)
{
    m_clockOffsetSec = clock.offsetSec;
    // With the machine at 5,000,400 ms, an offset of 7 s and an age of 100 s, this is 4907, and
    // NowMs then gives 100,400. The offset cancels out here; only a later ShiftClock moves the
    // presentation's time.
    m_availabilityStartSec = MachineMs() / 1000 + clock.offsetSec - clock.ageSec;
    Change([&](LivePresentation& published) { published = std::move(presentation); });
    return m_http.Url(kManifestPath);
}

void LiveOrigin::Change(const std::function<void(LivePresentation&)>& change)
{
    // The mutex is not recursive, so `change` must not call Change, End, Refusals or Identify.
    // NowMs is fine, as End shows.
    const std::lock_guard guard(m_lock);
    change(m_presentation);
    // Entries are never removed, so Identify still knows tracks that a change took out. A track
    // with an id already recorded replaces the earlier one.
    ForEachTrack(m_presentation,
                 [this](const LivePeriod&, const LiveTrack& track) { m_everPublished[track.media.id] = track.media; });
}

int64_t LiveOrigin::End(int64_t lateMs)
{
    int64_t endMs = 0;
    Change([&](LivePresentation& presentation) {
        int64_t stepMs = 1;
        ForEachTrack(presentation, [&](const LivePeriod&, const LiveTrack& track) {
            stepMs = std::lcm(stepMs, track.media.segmentMs);
        });
        LivePeriod& last = presentation.periods.back();
        // The end is the first common segment boundary after now. Segments of 2000 and 3000 ms
        // give a step of 6000, so at 100,400 the end is 102,000. A last Period that is still to
        // come ends one step boundary after its start.
        last.endMs = endMs = (std::max(NowMs(), last.startMs) / stepMs + 1) * stepMs;
        last.endListedFromMs = presentation.staticFromMs = endMs + lateMs;
    });
    return endMs;
}

int64_t LiveOrigin::NowMs() const
{
    return MachineMs() + (m_clockOffsetSec - m_availabilityStartSec) * 1000;
}

void LiveOrigin::SetHook(testsupport::Origin::Hook hook)
{
    m_http.SetHook([this, hook](const Request& request, Response& response) {
        // Answer has released the lock when it returns, so the hook may call this object's locking
        // methods.
        Answer(request, response);
        if (hook) hook(request, response);
    });
}

std::vector<std::string> LiveOrigin::Refusals() const
{
    const std::lock_guard guard(m_lock);
    return m_refusals;
}

void LiveOrigin::Answer(const Request& request, Response& response)
{
    // The lock is held for the whole answer; the helpers below read the presentation and add
    // refusals without taking it themselves.
    const std::lock_guard guard(m_lock);
    const int64_t nowMs = NowMs();
    response.date = (m_availabilityStartSec * 1000 + nowMs) / 1000;
    const std::string name = request.path.substr(request.path.rfind('/'));
    if (name == kManifestPath) {
        response.SetBody(m_presentation.Manifest(m_availabilityStartSec, nowMs));
    } else if (name == kTimePath) {
        response.SetBody(DateTime(*response.date));
    } else if (std::filesystem::path(request.path).parent_path().filename() == kXlinkFolder) {
        AnswerLink(name.substr(1), response);
    } else {
        AnswerTrack(request.path, nowMs, response);
    }
}

void LiveOrigin::AnswerLink(const std::string& periodId, Response& response)
{
    for (const LivePeriod& period : m_presentation.periods)
        if (period.remote && period.id == periodId) response.SetBody(m_presentation.RemotePeriod(period));
}

void LiveOrigin::AnswerTrack(const std::string& path, int64_t nowMs, Response& response)
{
    const std::filesystem::path file = path;
    ForEachTrack(m_presentation, [&](const LivePeriod& period, const LiveTrack& track) {
        // A return here only moves on to the next track, so a folder that occurs in several
        // Periods is tried for each of them.
        if (file.parent_path().filename() != track.Folder()) return;
        if (nowMs + kToleranceMs < 0) return Refuse(path, "early", nowMs);
        if (file.filename() == "init.mp4") return response.SetBody(track.media.Init());

        // std::atoll stops at the first character that is no digit, so "31.m4s" gives 31.
        const int64_t startMs = m_presentation.SegmentStartMs(track.media, std::atoll(file.filename().c_str()));
        const int64_t durationMs = track.media.segmentMs;
        // Only true segment starts are answered. With segments of 2000 ms and a lead of 500, 3500
        // passes, as 4000 divides evenly, but 3000 does not.
        const bool onBoundary = (startMs + track.media.leadMs) % durationMs == 0;
        if (startMs + durationMs > period.startMs && startMs < period.endMs && onBoundary)
            AnswerSegment(track, startMs, nowMs, response);
    });
}

void LiveOrigin::AnswerSegment(const LiveTrack& track, int64_t startMs, int64_t nowMs, Response& response)
{
    const int64_t durationMs = track.media.segmentMs;
    const int64_t endMs = startMs + durationMs;
    // A segment of 2000 ms that starts at 100,000 is given from 101,000 on, or from 99,000 on with
    // low latency, the tolerance included.
    const bool early = nowMs + kToleranceMs < (m_presentation.lowLatency ? startMs : endMs);
    // DASH keeps a segment for its own duration beyond the window.
    const bool expired = endMs + durationMs + kToleranceMs < m_presentation.WindowStartMs(nowMs);
    if (early || expired)
        return Refuse(m_presentation.SegmentPath(track.media, startMs), early ? "early" : "expired", nowMs);

    const std::vector<std::string> chunks = ChunksOf(track, startMs);
    if (m_presentation.lowLatency && nowMs < endMs) {
        // The closure keeps its own copy of the chunks, and Produce reads nothing else but the
        // clock, so it needs no lock.
        response.produce = [=](testsupport::BodyWriter& writer) { Produce(chunks, startMs, durationMs, writer); };
    } else {
        response.SetBody(std::accumulate(chunks.begin(), chunks.end(), std::string()));
    }
}

void LiveOrigin::Refuse(const std::string& path, const char* reason, int64_t nowMs)
{
    m_refusals.push_back(path + " " + reason + " at " + std::to_string(nowMs));
}

void LiveOrigin::Produce(const std::vector<std::string>& chunks, int64_t startMs, int64_t durationMs,
                         testsupport::BodyWriter& writer) const
{
    int64_t readyMs = startMs;
    for (const std::string& chunk : chunks) {
        // Four chunks of a 2000 ms segment from 100,000 fall due at 100,500, 101,000, 101,500 and
        // 102,000. Chunks already due go out without a wait, and a failed sleep or write ends the
        // body.
        readyMs += durationMs / static_cast<int64_t>(chunks.size());
        if (!writer.Sleep(milliseconds(std::max<int64_t>(readyMs - NowMs(), 0))) || !writer.Write(chunk)) return;
    }
}

std::vector<Stretch> LiveOrigin::Identify(const Samples& samples) const
{
    // The tracks are copied so that generating segments for the comparison does not hold up
    // requests.
    std::unique_lock lock(m_lock);
    const std::map<std::string, Synthetic> tracks = m_everPublished;
    lock.unlock();

    std::vector<Stretch> stretches;
    std::string trackId;
    Samples segment;
    for (const Mp4Sample& sample : samples) {
        if (!std::count(segment.begin(), segment.end(), sample))
            std::tie(trackId, segment) = FindSource(tracks, sample);
        const auto timeMs = static_cast<int64_t>(sample.decodeTime);
        // A stretch goes on only if the sample starts exactly where the last one ended. After
        // 0-80, a sample at 120 (a gap) or at 40 (a repeat) opens a new one.
        if (stretches.empty() || stretches.back().trackId != trackId || stretches.back().endMs != timeMs)
            stretches.push_back({trackId, timeMs, timeMs});
        stretches.back().endMs += sample.duration;
    }
    return stretches;
}

}  // namespace e2e
