// A build step: encodes the clips that VideoClip and AudioClip load, so that no test waits for ffmpeg.
#include "e2e/harness/Track.h"
#include "support/Files.h"

int main()
{
    using namespace testsupport;
    MediaSpec spec;
    spec.segments = e2e::kClipSegments;
    WriteFile(CLIP_FOLDER "/video.mp4", MakeVideo(spec).Whole());
    spec.bitrateKbps = 64;
    WriteFile(CLIP_FOLDER "/audio.mp4", MakeAudio(spec).Whole());
}
