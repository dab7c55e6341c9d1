// All that the output manager needs of the pipeline that fills it.
#pragma once

#include "util/DashTypes.h"

namespace dashengine {

// Called from the host's pull, on the host's thread and with none of the output manager's locks held. A pull must not
// wait for the pipeline, which may sleep under its lock: both calls only touch atomics.
class IOutputSource {
public:
    // 0 while bytes of this type may still reach its output buffer. Then how the stream ended: kProcessEndOfStream, or
    // the error that the host gets in its place. It ends when the stream has ended, no transfer of it runs, its input
    // ring is empty and its processor's HasPendingOutput() is false. It may turn non-zero only after MP4Process has
    // returned, and must turn 0 before a seek clears the output. Never 0 for a type the presentation lacks.
    virtual int StreamEnd(Dashcommon::StreamType type) = 0;

    // The video output has room: paused transfers may go on, as by Wake(nullptr). Most pulls call it.
    virtual void RequestWake() = 0;

    // A pull has taken bytes of this type out of its output buffer.
    virtual void OnRoomMade(Dashcommon::StreamType /*type*/) {}

protected:
    ~IOutputSource() = default;
};

}  // namespace dashengine
