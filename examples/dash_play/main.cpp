// dash_play URL [FOLDER]: the smallest whole host of the engine. Where a television would demux and decode, it writes
// each stream into a file of FOLDER, or discards it.
#include <dashengine/DashApi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kEngine = 1;
constexpr size_t kPullBytes = 256 * 1024;
constexpr auto kIdlePause = 10ms;  // the engine has new bytes no more often than this
constexpr auto kProgressPeriod = 100ms;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 128 + SIGINT;

const bool g_onTerminal = isatty(STDOUT_FILENO);
const char* const kClearLine = g_onTerminal ? "\r\033[K" : "";

// What the pulling thread, the event callback and the main thread share.
struct Status {
    std::atomic<bool> playing{false};
    std::atomic<bool> liveStreamLost{false};
    std::atomic<uint64_t> bytes{0};
};

struct Stream {
    int type;
    const char* fileName;
    bool running = false;
    std::ofstream file = {};
};

// Holds back Ctrl-C and its like until they are asked for. Make it before any thread, so that all inherit that.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    }

    bool Arrived() const
    {
        const timespec noWait{};
        return sigtimedwait(&m_signals, nullptr, &noWait) > 0;
    }

private:
    sigset_t m_signals;
};

std::string Describe(int result)
{
    switch (result) {
    case DASH_ERROR_MPD_DOWNLOAD:
        return "The manifest could not be downloaded.";
    case DASH_ERROR_MPD_PARSE:
        return "The manifest is not one that can be played.";
    case DASH_ERROR_HTTP_403:
    case DASH_ERROR_HTTP_404:
    case DASH_ERROR_HTTP_412:
    case DASH_ERROR_HTTP_500:
    case DASH_ERROR_HTTP_504:
        return "The server answered a request for a segment with HTTP status " + std::to_string(-result) + ".";
    case DASH_ERROR_RETRIES_SPENT:
        return "A segment could not be downloaded, however often it was tried.";
    case DASH_ERROR_TRANSPORT:
        return "The server refused a segment or sent something that is not MP4.";
    case DASH_ERROR_TRANSFER:
        return "The connection to the server failed or timed out.";
    default:
        return "The engine failed with code " + std::to_string(result) + ".";
    }
}

void Check(int result)
{
    if (result != DASH_OK) throw std::runtime_error(Describe(result));
}

// A host frees what an event hands over, also when it has no use for it.
void FreeEventData(int code, void* data)
{
    switch (code) {
    case DASH_EVENT_EVENTSTREAM_INFO:
    case DASH_EVENT_INBAND_EVENTSTREAM_REMOVED:
        free(static_cast<EventStream*>(data)->schemeIdUri);
        free(static_cast<EventStream*>(data)->value);
        break;
    case DASH_EVENT_EVENT_INFO:
    case DASH_EVENT_CSS_CII:
        free(static_cast<Event*>(data)->schemeIdUri);
        free(static_cast<Event*>(data)->value);
        free(static_cast<Event*>(data)->messageData);
        break;
    case DASH_EVENT_TEMI_PERIODS:
        free(static_cast<TemiPeriodInfo*>(data)->id);
        break;
    case DASH_EVENT_MRS_URL:
    case DASH_EVENT_VARIANT_INFO:
    case DASH_EVENT_PRESELECTION_INFO:
        break;
    default:
        return;  // only lent
    }
    free(data);
}

void OnEvent(int code, int param, long long value, void* data, void* status)
{
    if (code == DASH_EVENT_NEW_BITRATE)
        printf("%sVideo changes from %d to %lld kbit/s\n", kClearLine, param / 1000, value / 1000);
    if (code == DASH_EVENT_LIVE_TIME_UPDATE) static_cast<Status*>(status)->liveStreamLost = true;
    if (data) FreeEventData(code, data);
}

void ShowTracks(int type)
{
    _StreamInfos* set = nullptr;
    DashGetStreamAttributeAll(kEngine, &set, type);
    while (set) {
        for (uint32_t i = 0; i < set->repCount; ++i) {
            const _StreamInfosEntry& entry = set->entries[i];
            printf("%c %-5s %u  %-3s  %-7s %6u kbit/s", entry.isCurrent ? '*' : ' ', set->typeName, set->setIndex,
                   set->language, entry.codecs, entry.bandwidth / 1000);
            if (entry.width != 0) printf("  %ux%u", entry.width, entry.height);
            if (entry.sampleRate != 0) printf("  %u Hz", entry.sampleRate);
            putchar('\n');
        }
        _StreamInfos* next = set->next;
        free(set);
        set = next;
    }
}

void ShowProgress(const Status& status)
{
    uint32_t positionMs = 0;
    int64_t durationMs = 0;
    DashGetDownloadBufferDuration(kEngine, &positionMs);
    DashGetMediaPresentationDuration(kEngine, &durationMs);
    printf("%s%.1f MB", kClearLine, status.bytes / 1e6);
    if (durationMs > 0) printf(", %.0f of %.0f s", positionMs / 1e3, durationMs / 1e3);
    fflush(stdout);
}

void CheckFile(const Stream& stream)
{
    if (!stream.file) throw std::runtime_error(std::string(stream.fileName) + " could not be written.");
}

// Answers the number of bytes that the stream gave.
unsigned Pull(Stream& stream, std::vector<char>& buffer)
{
    unsigned size = 0;
    const int result = DashStreamGetData(kEngine, buffer.data(), buffer.size(), &size, &stream.type, 0);
    stream.running = result != DASH_END_OF_STREAM;
    if (stream.running) Check(result);
    if (stream.file.is_open()) {
        stream.file.write(buffer.data(), size).flush();
        CheckFile(stream);
    }
    return size;
}

// Returns at the end of the presentation; throws a sentence for the user when that cannot be reached.
void Play(const char* url, const char* folder, Status& status)
{
    Check(DashStreamOpen(kEngine, url, 0, 1.0f, 0, -1, -1, 0));

    Stream streams[] = {
        {DASH_STREAM_VIDEO, "video.mp4"}, {DASH_STREAM_AUDIO, "audio.mp4"}, {DASH_STREAM_SUBTITLE, "text.mp4"}};
    Check(DashGetStreamsInfo(kEngine, &streams[0].running, &streams[1].running, &streams[2].running));
    for (Stream& stream : streams) {
        if (!stream.running) continue;
        ShowTracks(stream.type);
        if (!folder) continue;
        std::error_code shownByTheFile;
        std::filesystem::create_directories(folder, shownByTheFile);
        stream.file.open(std::filesystem::path(folder) / stream.fileName, std::ios::binary);
        CheckFile(stream);
    }
    status.playing = true;

    // In turn, because the engine downloads the streams in step: one that is not read holds up the others.
    std::vector<char> buffer(kPullBytes);
    while (std::any_of(std::begin(streams), std::end(streams), [](const Stream& stream) { return stream.running; })) {
        // A player would seek to rejoin, but files cannot take the jump.
        if (status.liveStreamLost) throw std::runtime_error("The live stream was lost.");
        unsigned size = 0;
        for (Stream& stream : streams)
            if (stream.running) size += Pull(stream, buffer);
        status.bytes += size;
        if (size == 0) std::this_thread::sleep_for(kIdlePause);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        fputs(
            "usage: dash_play URL [FOLDER]\n"
            "Pulls an MPEG-DASH presentation; with FOLDER, into video.mp4, audio.mp4 and text.mp4 there.\n",
            stderr);
        return kExitUsage;
    }

    const StopSignals stopSignals;
    Status status;
    if (DashStreamInit(kEngine) != DASH_OK) {
        fputs("The engine could not be started.\n", stderr);
        return EXIT_FAILURE;
    }
    DashSetOnEventCallback(kEngine, reinterpret_cast<void*>(OnEvent), &status);

    // On a thread of its own, because an open may block for 30 s. Closing the engine makes that thread's calls fail.
    std::future<void> playback = std::async(std::launch::async, Play, argv[1], argv[2], std::ref(status));
    bool interrupted = false;
    while (!interrupted && playback.wait_for(kProgressPeriod) != std::future_status::ready) {
        if (g_onTerminal && status.playing) ShowProgress(status);
        interrupted = stopSignals.Arrived();
    }
    DashStreamClose(kEngine);

    try {
        playback.get();
    } catch (const std::exception& error) {
        printf("%s", kClearLine);
        fflush(stdout);
        fprintf(stderr, "%s\n", interrupted ? "Stopped." : error.what());
        return interrupted ? kExitInterrupted : EXIT_FAILURE;
    }
    printf("%sEnd of the presentation after %.1f MB.\n", kClearLine, status.bytes / 1e6);
    return EXIT_SUCCESS;
}
