/* A host in plain C that knows only the installed header and library. */
#include <dashengine/DashApi.h>
#include <stdio.h>

int main(void)
{
    int64_t nowMs = 0;
    const bool works = DashStreamInit(1) == DASH_OK && DashGetSyncUTCTime(1, &nowMs) == DASH_OK &&
                       DashStreamOpen(1, "not a URL", 0, 1.0f, 0, -1, -1, 0) == DASH_ERROR_MPD_DOWNLOAD &&
                       DashStreamClose(1) == DASH_OK;
    puts(works ? "The installed library works." : "The installed library does not work.");
    return !works;
}
