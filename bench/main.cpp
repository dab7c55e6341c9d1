// dash_bench ORIGIN MEDIA PLAYER PACE_HOST LIVE_FOLDER, started by bench/run: prints each cost beside its limit, and
// fails when one is over.
#include <dashengine/DashApi.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mpd/parser/MpdParser.h"
#include "platform/StandIns.h"
#include "support/Files.h"

namespace {

using namespace std::chrono_literals;

// An odd count, so the median is a value that was really measured: of 11 sorted values, Percentile
// takes index 5.
constexpr int kRuns = 11;
// Must match the length of the presentation in the MEDIA folder, because the speed row divides it
// by the player's wall time. With 120 s of media, a median run of 4800 ms gives exactly the limit
// of 25.
constexpr double kMediaSeconds = 120;
constexpr size_t kMegabyte = 1 << 20;

// The steady clock does not jump when the system time is set, but its zero means nothing, so only
// differences between two calls are of use.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time together. `who` is RUSAGE_SELF for all threads of this process, or
// RUSAGE_CHILDREN for children that have ended and been waited for. Both figures only grow, so
// callers subtract a reading taken before.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Takes its own copy, so sorting leaves the caller's order alone. The index is rounded down and
// nothing is interpolated: 0.99 of 1000 values is 989.01, hence index 989. `values` must hold at
// least one element, since size() - 1 wraps round on an empty vector.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// `measure` returns its own figure, so it may leave set-up or tear-down out of the time. It is
// called kRuns times on the same object, and state that it captures by reference carries over from
// run to run.
template <typename Measure>
double Median(Measure measure)
{
    std::vector<double> values;
    for (int run = 0; run < kRuns; ++run) values.push_back(measure());
    return Percentile(values, 0.5);
}

template <typename Action>
double ElapsedMs(Action action)
{
    const double startMs = NowMs();
    action();
    return NowMs() - startMs;
}

// The median cost of a command over the runs made so far.
class Cost {
public:
    explicit Cost(std::string command) : m_command(std::move(command)) {}

    // The order of the redirections matters: standard error goes to the pipe first, and only then
    // is standard output dropped, so what comes back is time's figure, in kilobytes. The command
    // itself must keep quiet on standard error, because std::stod reads the number from the start
    // of the text.
    void Run()
    {
        // A child of ours would inherit our own peak; one of time's starts from next to nothing.
        const std::string timed = "exec /usr/bin/time -f %M " + m_command + " 2>&1 >/dev/null";
        // The `::` is needed, as the member CpuMs would otherwise hide the free function.
        const double cpuBeforeMs = ::CpuMs(RUSAGE_CHILDREN);
        m_wallMs.push_back(ElapsedMs([&] { m_peakMb.push_back(std::stod(testsupport::RunCommand(timed)) / 1024); }));
        m_cpuMs.push_back(::CpuMs(RUSAGE_CHILDREN) - cpuBeforeMs);
    }

    // This and the two getters below need at least one Run before them, because Percentile cannot
    // take an empty vector.
    double CpuMs() const { return Percentile(m_cpuMs, 0.5); }
    double WallMs() const { return Percentile(m_wallMs, 0.5); }
    double PeakMb() const { return Percentile(m_peakMb, 0.5); }

private:
    std::string m_command;
    std::vector<double> m_cpuMs, m_wallMs, m_peakMb;
};

class Table {
public:
    // A value that equals the limit meets it. A NaN, such as 0 divided by 0, compares false and so
    // counts as missed, here and in AtLeast.
    void AtMost(const char* what, double value, double limit, const char* unit)
    {
        Row(what, value, unit, value <= limit, "at most", limit);
    }
    void AtLeast(const char* what, double value, double limit, const char* unit)
    {
        Row(what, value, unit, value >= limit, "at least", limit);
    }
    bool AllMet() const { return m_allMet; }

private:
    void Row(const char* what, double value, const char* unit, bool met, const char* relation, double limit)
    {
        printf("%-46s %8.3f %-2s  (%s %g)%s\n", what, value, unit, relation, limit, met ? "" : "  MISSED");
        // One miss sticks, yet the measurements go on, so a single start of the bench shows every
        // limit that was missed.
        m_allMet &= met;
    }

    bool m_allMet = true;
};

// Owns the engine instance kId from open to close. The id is fixed, so two Hosts must not live at
// once; callers let one go out of scope, or use a temporary that ends with its statement, before
// they make the next.
class Host {
public:
    explicit Host(const std::string& url)
    {
        bool present = false;
        // The calls run in this order and the first nonzero result stops the chain. Which streams
        // exist does not matter here, so all three answers go into the same variable.
        if (DashStreamInit(kId) || DashStreamOpen(kId, url.c_str(), 0, 1.0f, 0, -1, -1, 0) ||
            DashGetStreamsInfo(kId, &present, &present, &present))
            throw std::runtime_error("cannot open " + url);
    }
    ~Host() { DashStreamClose(kId); }

    void Seek(int64_t positionMs) { DashStreamSeek(kId, positionMs, 1.0f, 0, -1, -1); }

    // The number of bytes, or -1 at the end of the stream.
    int Pull(int type, unsigned maxBytes)
    {
        unsigned size = 0;
        // `maxBytes` must not exceed kPullBytes, the size of m_buffer. The engine gets the address
        // of `type`, which is a copy, so the caller's value stays as it was. A result of DASH_OK
        // with a size of 0 means that nothing is ready yet.
        const int result = DashStreamGetData(kId, m_buffer.data(), maxBytes, &size, &type, 0);
        if (result == DASH_END_OF_STREAM) return -1;
        if (result != DASH_OK) throw std::runtime_error("a pull failed with " + std::to_string(result));
        return static_cast<int>(size);
    }

    // Asks for a single byte, so it returns as soon as there is anything at all. The end of the
    // stream, -1, ends the wait too. The pause between attempts limits how finely the start and
    // seek times can be told apart.
    void AwaitVideo()
    {
        while (Pull(DASH_STREAM_VIDEO, 1) == 0) std::this_thread::sleep_for(200us);
    }

    // The 99th percentile of pulls of both streams, up to their end or for three seconds.
    double PullLatencyMs(unsigned maxBytes)
    {
        std::vector<double> latencies;
        for (const double endMs = NowMs() + 3000; NowMs() < endMs;) {
            int video = 0;
            latencies.push_back(ElapsedMs([&] { video = Pull(DASH_STREAM_VIDEO, maxBytes); }));
            // The audio pull is timed but its result is not looked at; the video alone decides
            // when to stop and when to pause.
            latencies.push_back(ElapsedMs([&] { Pull(DASH_STREAM_AUDIO, maxBytes); }));
            if (video < 0) break;
            // A video pull that came back short has emptied what was ready, so the loop pauses
            // instead of spinning. The pause lies outside both timed actions. With a `maxBytes` of
            // 64 each pull is short, which caps the loop at about 3000 rounds in its three
            // seconds.
            if (video < static_cast<int>(kPullBytes)) std::this_thread::sleep_for(1ms);
        }
        return Percentile(latencies, 0.99);
    }

    static constexpr unsigned kPullBytes = 256 * 1024;

private:
    static constexpr int kId = 1;
    std::vector<char> m_buffer = std::vector<char>(kPullBytes);
};

void MeasurePlayer(Table& table, const std::string& base, const std::string& media, const std::string& player)
{
    // One curl process fetches every file of the folder, the manifest included, as the yardstick
    // for moving the same media. Without -o it writes to standard output, which Cost::Run
    // discards. With -f, an HTTP error gives a failing exit status instead of an error page.
    std::string fetchAll = "curl -sf";
    for (const auto& file : std::filesystem::directory_iterator(media))
        fetchAll += " " + base + file.path().filename().string();
    Cost curl(fetchAll);
    Cost ours(player + " " + base + "manifest.mpd");
    // In turn, so that a change in the machine's mood meets both.
    for (int run = 0; run < kRuns; ++run) {
        curl.Run();
        ours.Run();
    }

    printf("curl:      %5.0f ms of CPU, %4.1f MB\ndash_play: %5.0f ms of CPU, %4.1f MB\n\n", curl.CpuMs(),
           curl.PeakMb(), ours.CpuMs(), ours.PeakMb());
    table.AtMost("CPU time, in times curl's", ours.CpuMs() / curl.CpuMs(), 3, "x");
    table.AtMost("peak memory above curl's", ours.PeakMb() - curl.PeakMb(), 16, "MB");
    table.AtLeast("speed, in times real time", kMediaSeconds * 1000 / ours.WallMs(), 25, "x");
}

void MeasureStart(Table& table, const std::string& url)
{
    // Does not use ElapsedMs, because the time must be read before `host` is destroyed: the return
    // value is computed first, so closing the engine is not counted.
    const auto open = [&] {
        const double startMs = NowMs();
        Host host(url);
        host.AwaitVideo();
        return NowMs() - startMs;
    };
    table.AtMost("open to first video byte", Median(open), 250, "ms");

    Host host(url);
    int64_t positionMs = 0;
    const auto seek = [&] {
        host.Seek(positionMs += 15000);
        host.AwaitVideo();
    };
    table.AtMost("seek to first video byte", Median([&] { return ElapsedMs(seek); }), 150, "ms");
}

// The on-demand media as a live presentation that began 80 s ago, so that a seek to -1 has a live edge to rejoin.
std::string WriteLiveManifest(const std::string& media, const std::string& folder, const std::string& mediaUrl)
{
    std::ifstream in(media + "/manifest.mpd");
    std::stringstream text;
    text << in.rdbuf();
    std::string manifest = text.str();
    // With `value`, `from` names an attribute, whose value goes too.
    const auto replace = [&](const std::string& from, const std::string& to, bool value = false) {
        // Only the first occurrence is replaced. A text that is not found throws, so a manifest of
        // another shape stops the bench instead of being measured while still on-demand.
        const size_t at = manifest.find(from);
        if (at == std::string::npos) throw std::runtime_error("the manifest lacks " + from);
        // For an attribute, `from` ends with the opening quote, so the search from there finds the
        // closing one, and the + 1 takes that along. Thus mediaPresentationDuration="PT120S" goes
        // as a whole, not just its name.
        const size_t end = value ? manifest.find('"', at + from.size()) + 1 : at + from.size();
        manifest.replace(at, end - at, to);
    };
    // With 120 s of media, a start 80 s ago leaves about 40 s ahead of the live edge for the
    // measurement to run in, so the manifest has to be written shortly before it is used.
    const time_t startSec = time(nullptr) - 80;
    tm start{};
    // UTC, because the format below ends in Z; local time would shift the live edge by the zone's
    // offset.
    gmtime_r(&startSec, &start);
    char startText[32];
    strftime(startText, sizeof startText, "%Y-%m-%dT%H:%M:%SZ", &start);
    replace("type=\"static\"", "type=\"dynamic\" availabilityStartTime=\"" + std::string(startText) +
                                   "\" minimumUpdatePeriod=\"PT2S\" timeShiftBufferDepth=\"PT30S\" "
                                   "suggestedPresentationDelay=\"PT4S\"");
    replace("mediaPresentationDuration=\"", "", /*value=*/true);
    // The manifest is served from /live/ but its segments are not, so relative segment URLs need
    // this base to lead back to the on-demand media.
    replace("<Period", "<BaseURL>" + mediaUrl + "</BaseURL>\n\t<Period");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the caller opens its URL.
    std::ofstream(folder + "/live.mpd") << manifest;
    return "live.mpd";
}

void MeasureRejoin(Table& table, const std::string& url)
{
    Host host(url);
    host.AwaitVideo();
    const auto rejoin = [&] {
        host.Seek(-1);
        host.AwaitVideo();
    };
    table.AtMost("live seek to -1 to first video byte", Median([&] { return ElapsedMs(rejoin); }), 250, "ms");
}

void MeasurePulls(Table& table, const std::string& url, const std::string& stalledUrl)
{
    // Each temporary Host lives until its statement ends, so the engine is closed again before the
    // next one opens it.
    table.AtMost("pull, 99th percentile", Host(url).PullLatencyMs(Host::kPullBytes), 2, "ms");
    table.AtMost("pull, 99th percentile, stalled origin", Host(stalledUrl).PullLatencyMs(Host::kPullBytes), 2, "ms");

    Host host(url);
    std::this_thread::sleep_for(1s);
    // This thread only sleeps in the span that follows, so the CPU time of the process is that of
    // the engine's own threads. The share is taken of the time that really passed: 150 ms of CPU
    // in 5000 ms is 3 %, the limit.
    const double cpuBeforeMs = CpuMs(RUSAGE_SELF);
    const double idleMs = ElapsedMs([] { std::this_thread::sleep_for(5s); });
    const double idleShare = (CpuMs(RUSAGE_SELF) - cpuBeforeMs) / idleMs;
    // Has to come after the idle span, in which nothing was read and the buffers could fill. Pulls
    // of 64 bytes then take out too little to drain them.
    table.AtMost("pull, 99th percentile, full buffers", host.PullLatencyMs(64), 2, "ms");
    table.AtMost("share of a core while the host does not read", 100 * idleShare, 3, "%");
}

constexpr int kPaceRuns = 3;
// Keep this a whole number: MeasurePace hands it to the commands as an integer, while
// LogLinesOfHost divides by the value itself.
constexpr double kPaceSeconds = 10;
// In pace_host this makes 8.2e6 / 8 * 20 / 1000 = 20500 bytes for each 20 ms step, of which a
// fiftieth, 410, is offered to audio first. The heading that MeasurePace prints spells the rate
// out, so the two change together.
constexpr double kRealTimeBps = 8.2e6;

// What a command cost, all its processes together: CPU as a share of a core, and voluntary context switches.
struct Share {
    double cpuPercent;
    double wakeupsPerSecond;
};

Share ShareOf(const std::string& command)
{
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &before);
    // The trailing `|| true` is there because timeout ends curl with a nonzero status, which is
    // the expected way for that run to finish.
    const double wallMs = ElapsedMs([&] { testsupport::RunCommand(command + " >/dev/null 2>&1 || true"); });
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    // Fifty ms of CPU in 10000 ms of wall time is 0.5 %, and 100 switches in the same time are 10
    // a second.
    return {100 * (ms(after) - ms(before)) / wallMs,
            static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) * 1e3 / wallMs};
}

// pace_host measures its own span, without the open and the filling of the buffers.
Share ShareOfHost(const std::string& command)
{
    Share share{};
    const std::string printed = testsupport::RunCommand(command + " 2>/dev/null");
    // This must follow the line that pace_host prints, such as "cpu 0.050 % wakeups 4.0 /s pulled
    // ...". Two converted numbers are enough, and the rest of the line is ignored.
    if (sscanf(printed.c_str(), "cpu %lf %% wakeups %lf", &share.cpuPercent, &share.wakeupsPerSecond) != 2)
        throw std::runtime_error("pace_host printed " + printed);
    return share;
}

// Log lines a second that the host's span saw on standard error.
double LogLinesOfHost(const std::string& command)
{
    // Only standard error reaches awk, which passes on the lines between the two marks but neither
    // mark itself. wc prints 0 when there are none, so std::stod still has a number to read. The
    // log is switched on for this run alone, which keeps its cost out of the CPU figures of the
    // others.
    const std::string lines = testsupport::RunCommand(
        "DASH_LOG=1 " + command +
        " 2>&1 >/dev/null | awk '/^pace_host: from here/{on=1;next} /^pace_host: to here/{on=0} on' | wc -l");
    return std::stod(lines) / kPaceSeconds;
}

// Like Percentile, the three getters need at least one value. Fractions 0 and 1 pick the first and
// the last of the sorted values.
struct Range {
    void Add(double value) { values.push_back(value); }
    double Median() const { return Percentile(values, 0.5); }
    double Low() const { return Percentile(values, 0); }
    double High() const { return Percentile(values, 1); }
    std::vector<double> values;
};

void PrintRanges(const char* who, const Range& cpu, const Range& wakeups)
{
    printf("%-22s %.3f to %.3f %% of a core, %.0f to %.0f wake-ups a second\n", who, cpu.Low(), cpu.High(),
           wakeups.Low(), wakeups.High());
}

// The engine beside curl and ffmpeg, at the pace of real time, and an engine whose host does not read.
void MeasurePace(Table& table, const std::string& origin, const std::string& media, const std::string& paceHost)
{
    std::string segments;
    for (const auto& file : std::filesystem::directory_iterator(media))
        if (file.path().extension() == ".m4s")
            segments += " -o /dev/null " + origin + "/paced/" + file.path().filename().string();
    const std::string seconds = std::to_string(static_cast<int>(kPaceSeconds));
    const std::string manifest = origin + "/fast/manifest.mpd";
    const std::string idle = paceHost + " " + manifest + " 0 " + seconds;
    const std::string playing = paceHost + " " + manifest + " " + std::to_string(kRealTimeBps) + " " + seconds;

    Range idleCpu, idleWakeups, playCpu, playWakeups, curlCpu, curlWakeups, ffmpegCpu, ffmpegWakeups, idleLog;
    // The commands take turns in each round, so a slow spell of the machine does not fall on one
    // of them alone. A round takes about a minute: three starts of pace_host at 4 s of settling
    // and 10 s of span, then 10 s each for curl and ffmpeg.
    for (int run = 0; run < kPaceRuns; ++run) {
        const Share idleShare = ShareOfHost(idle);
        idleCpu.Add(idleShare.cpuPercent);
        idleWakeups.Add(idleShare.wakeupsPerSecond);
        const Share playShare = ShareOfHost(playing);
        playCpu.Add(playShare.cpuPercent);
        playWakeups.Add(playShare.wakeupsPerSecond);
        // The origin keeps curl to the pace; it fetches the segments one after the other.
        const Share curlShare = ShareOf("timeout " + seconds + " curl -s" + segments);
        curlCpu.Add(curlShare.cpuPercent);
        curlWakeups.Add(curlShare.wakeupsPerSecond);
        // With -re ffmpeg reads at the pace of the presentation, and with -c copy it demuxes
        // without decoding, which is the work closest to that of a host that only pulls.
        const Share ffmpegShare =
            ShareOf("ffmpeg -nostdin -v error -re -t " + seconds + " -i " + manifest + " -c copy -f null -");
        ffmpegCpu.Add(ffmpegShare.cpuPercent);
        ffmpegWakeups.Add(ffmpegShare.wakeupsPerSecond);
        idleLog.Add(LogLinesOfHost(idle));
    }
    printf("\nAt 8.2 Mbit/s, pulled in 20 ms steps, over %d runs of %s s:\n", kPaceRuns, seconds.c_str());
    PrintRanges("pace_host, not reading", idleCpu, idleWakeups);
    PrintRanges("pace_host, playing", playCpu, playWakeups);
    PrintRanges("curl", curlCpu, curlWakeups);
    PrintRanges("ffmpeg -re, copy", ffmpegCpu, ffmpegWakeups);
    printf("device log of the engine not read: %.1f to %.1f lines a second\n\n", idleLog.Low(), idleLog.High());

    table.AtMost("host not reading: share of a core", idleCpu.Median(), 0.1, "%");
    table.AtMost("host not reading: wake-ups a second", idleWakeups.Median(), 10, "");
    table.AtMost("host not reading: device log lines a second", idleLog.Median(), 10, "");
    table.AtMost("real time: CPU in times curl's", playCpu.Median() / curlCpu.Median(), 5, "x");
    table.AtMost("real time: CPU in times ffmpeg's", playCpu.Median() / ffmpegCpu.Median(), 0.5, "x");
}

// Five Representations that share a timeline in which no two neighbours are alike.
std::string ManifestOfSize(size_t bytes)
{
    std::string text = R"(<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:isoff-live:2011"
        type="static" mediaPresentationDuration="PT1000H"><Period><AdaptationSet mimeType="video/mp4" codecs="avc1.640028">
        <SegmentTemplate timescale="90000" media="$RepresentationID$/$Time$.m4s"><SegmentTimeline>)";
    // Durations cycle from 180000 to 180006, about 2 s each, so no run of equal ones could be
    // folded into a repeat. An entry is 16 bytes, so 4 MB holds some 262,000 of them, or 146
    // hours, well within the 1000 hours declared. The result exceeds `bytes` slightly, by the
    // closing part.
    for (int i = 0; text.size() < bytes; ++i) text += "<S d=\"" + std::to_string(180000 + i % 7) + "\"/>\n";
    text += "</SegmentTimeline></SegmentTemplate>";
    for (const std::string id : {"1", "2", "3", "4", "5"})
        text += "<Representation id=\"" + id + "\" bandwidth=\"" + id + "000000\"/>";
    return text + "</AdaptationSet></Period></MPD>";
}

// Each of its Representations has a timeline of its own, of one S that repeats `repeats` times.
std::string LongWindowManifest(int representations, int64_t segmentMs, int repeats)
{
    std::string text = R"(<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:isoff-live:2011"
        type="dynamic" availabilityStartTime="2030-01-01T00:00:00Z"><Period start="PT0S">
        <AdaptationSet mimeType="video/mp4" codecs="avc1.640028">)";
    // The r attribute counts the repeats after the first segment, so r="86399" stands for 86400
    // segments. Callers therefore pass one less than the number they want, and 0 for a single
    // segment.
    for (int id = 1; id <= representations; ++id) {
        text += "<Representation id=\"" + std::to_string(id) + "\" bandwidth=\"" + std::to_string(id * 100000) +
                "\"><SegmentTemplate timescale=\"1000\" media=\"$RepresentationID$/$Time$.m4s\"><SegmentTimeline>" +
                "<S t=\"0\" d=\"" + std::to_string(segmentMs) + "\" r=\"" + std::to_string(repeats) +
                "\"/></SegmentTimeline></SegmentTemplate></Representation>";
    }
    return text + "</AdaptationSet></Period></MPD>";
}

MpdContainer Parse(const std::string& manifest)
{
    MpdContainer mpd;
    if (!mpdparser::mpdparser_parse_mpdstr(mpd, "http://origin/m.mpd", manifest) || !mpd.postProcess())
        throw std::runtime_error("the manifest was refused");
    return mpd;
}

// The time covers parsing, postProcess and the destruction of the container, since the unused
// result dies inside the timed action.
double ParseMs(const std::string& manifest)
{
    return Median([&] { return ElapsedMs([&] { Parse(manifest); }); });
}

// Counts the lines of the log, which is on as on a device, while it lives.
class LogOn {
public:
    LogOn()
    {
        // The listener holds `this`, so the object must stay where it is while it is registered.
        // The destructor takes the listener away before the counter goes.
        dashplatform::standins::SetLogListener([this](const dashplatform::standins::LogLine&) { ++m_lines; });
    }
    ~LogOn() { dashplatform::standins::SetLogListener({}); }
    int64_t Lines() const { return m_lines; }

private:
    std::atomic<int64_t> m_lines{0};
};

// A window of a day or a week costs what its few lines of text cost, with the log on or off.
void MeasureLongWindows(Table& table)
{
    constexpr int kDayOfSeconds = 86400, kWeekOfTwoSeconds = 302400;
    const std::string day = LongWindowManifest(25, 1000, kDayOfSeconds - 1);
    // The same 25 Representations with one segment each. Dividing by its time cancels what the
    // text itself costs, so the ratio shows whether the work grows with the number of segments.
    const std::string alike = LongWindowManifest(25, 1000, 0);
    table.AtMost("25 timelines of a day, in times 25 of a segment", ParseMs(day) / ParseMs(alike), 2, "x");

    // Stays on until the function returns, so the look-ups below run with the log on as well.
    const LogOn log;
    const double dayLoggedMs = ParseMs(day);
    const double alikeLoggedMs = ParseMs(alike);
    table.AtMost("the same with the log on", dayLoggedMs / alikeLoggedMs, 2, "x");
    // The counter already holds the lines of the 22 parses above, so only the difference belongs
    // to the next one.
    const int64_t linesBefore = log.Lines();
    Parse(day);
    table.AtMost("log lines of that parse, per Representation", (log.Lines() - linesBefore) / 25.0, 20, "");

    const MpdContainer week = Parse(LongWindowManifest(1, 2000, kWeekOfTwoSeconds - 1));
    const Representation& representation = *week.m_periods.at(0)->m_adaptationSets.at(0)->m_representations.at(0);
    constexpr int kLookUps = 10000;
    int64_t found = 0;
    const double lookUpMs = Median([&] {
        return ElapsedMs([&] {
            for (int i = 0; i < kLookUps; ++i) {
                // Numbers start at 1, the default when the template names no startNumber. The step
                // is 302400 / 10000 = 30, so they run from 1 to 299971 and spread over nearly the
                // whole week without passing its end.
                const int32_t num = 1 + i * (kWeekOfTwoSeconds / kLookUps);
                // A round trip: the start time of a segment must lead back to its number. Summing
                // the hits also uses the results, so the calls cannot be dropped as dead code.
                found += representation.getSegmentNum(representation.getSegmentTimeUs(num), -1) == num;
            }
        });
    });
    // Every run adds up to kLookUps hits to the same sum, so 11 runs must give 110000.
    if (found != int64_t{kLookUps} * kRuns) throw std::runtime_error("a segment of the week was not found");
    table.AtMost("a look-up by number and time in a week", 1000 * lookUpMs / kLookUps, 5, "us");
}

void MeasureParser(Table& table)
{
    const testsupport::TempDir folder;
    const std::string manifest = ManifestOfSize(kMegabyte);
    testsupport::WriteFile(folder / "m.mpd", manifest);

    Cost xmllint("xmllint --noout " + folder / "m.mpd");
    for (int run = 0; run < kRuns; ++run) xmllint.Run();

    const double oursMs = ParseMs(manifest);
    table.AtMost("1 MB manifest, in times xmllint's", oursMs / xmllint.WallMs(), 5, "x");
    // Linear would be 4 and quadratic 16.
    table.AtMost("4 MB manifest, in times the 1 MB one's", ParseMs(ManifestOfSize(4 * kMegabyte)) / oursMs, 6, "x");
    MeasureLongWindows(table);
}

}  // namespace

// The try block spans the whole function, so whatever a measurement throws ends the bench at once
// with a message. A missed limit does not throw; it only changes the exit status at the end.
int main(int argc, char** argv)
try {
    if (argc != 6) throw std::runtime_error("start this through bench/run");
    const std::string origin = argv[1];
    Table table;
    MeasurePlayer(table, origin + "/fast/", argv[2], argv[3]);
    MeasureStart(table, origin + "/fast/manifest.mpd");
    // The live manifest is written while this call's arguments are evaluated, so its start time is
    // fresh when the host opens it. LIVE_FOLDER has to be the folder that the origin serves as
    // /live/.
    MeasureRejoin(table, origin + "/live/" + WriteLiveManifest(argv[2], argv[5], origin + "/fast/"));
    MeasurePulls(table, origin + "/fast/manifest.mpd", origin + "/stalled/manifest.mpd");
    MeasurePace(table, origin, argv[2], argv[4]);
    MeasureParser(table);
    return table.AllMet() ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    fprintf(stderr, "dash_bench: %s\n", error.what());
    return EXIT_FAILURE;
}
