/* pace_host URL BITS_PER_SECOND SECONDS: a host that pulls at a byte budget in 20 ms steps, or with a budget of 0
 * never, after letting the buffers fill (at that pace). It prints what the process cost meanwhile, all its threads
 * together, and marks the span on standard error. */
#include <dashengine/DashApi.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

enum { kId = 1, kStepMs = 20, kSettleMs = 4000, kAudioShare = 50 };

static char g_buffer[1 << 20];

static double NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static void SleepUntil(double ms)
{
    const double left = ms - NowMs();
    if (left <= 0) return;
    struct timespec wait = {(time_t)(left / 1e3), (long)((left - (time_t)(left / 1e3) * 1e3) * 1e6)};
    nanosleep(&wait, NULL);
}

/* The bytes handed out, at most `budget`. */
static unsigned Pull(int type, unsigned budget)
{
    unsigned got = 0;
    while (got < budget) {
        unsigned size = 0;
        int pulled = type;
        if (DashStreamGetData(kId, g_buffer, budget - got, &size, &pulled, 0) != DASH_OK || size == 0) break;
        got += size;
    }
    return got;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: pace_host URL BITS_PER_SECOND SECONDS\n");
        return EXIT_FAILURE;
    }
    const double bitsPerSecond = atof(argv[2]);
    struct rusage before, after;
    double startMs = 0;
    const double seconds = atof(argv[3]);
    bool video = false, audio = false, text = false;
    if (DashStreamInit(kId) != DASH_OK || DashStreamOpen(kId, argv[1], 0, 1.0f, 0, -1, -1, 0) != DASH_OK ||
        DashGetStreamsInfo(kId, &video, &audio, &text) != DASH_OK) {
        fprintf(stderr, "pace_host: cannot open %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    const unsigned budget = (unsigned)(bitsPerSecond / 8 * kStepMs / 1e3);
    double pulled = 0;
    /* The span begins once the buffers have filled, so that both modes show the engine as it runs for hours. */
    for (int measured = 0; measured < 2; ++measured) {
        const double spanMs = measured ? seconds * 1e3 : kSettleMs;
        if (measured) {
            /* Between these marks the device log, when it is on, shows what the engine logs at this pace. */
            fprintf(stderr, "pace_host: from here\n");
            getrusage(RUSAGE_SELF, &before);
            startMs = NowMs();
            pulled = 0;
        }
        const double fromMs = NowMs();
        if (budget == 0) SleepUntil(fromMs + spanMs);
        for (double stepMs = fromMs; budget > 0 && stepMs < fromMs + spanMs; stepMs += kStepMs) {
            const unsigned audioBytes = Pull(DASH_STREAM_AUDIO, budget / kAudioShare);
            pulled += audioBytes + Pull(DASH_STREAM_VIDEO, budget - audioBytes);
            SleepUntil(stepMs + kStepMs);
        }
    }
    const double wallMs = NowMs() - startMs;
    getrusage(RUSAGE_SELF, &after);
    fprintf(stderr, "pace_host: to here\n");

    const double cpuMs =
        (after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
        (after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3;
    printf("cpu %.3f %% wakeups %.1f /s pulled %.2f Mbit/s\n", 100 * cpuMs / wallMs,
           (after.ru_nvcsw - before.ru_nvcsw) * 1e3 / wallMs, pulled * 8 / wallMs / 1e3);
    DashStreamClose(kId);
    return EXIT_SUCCESS;
}
