// What the host is answered for an engine error code: a pull tells what failed, an open how it ended.
#pragma once

namespace dashengine {

// A pull answers what failed, and DASH_ERROR only after an open whose text was refused: the host's own mistake.
int PullResultOf(int engineCode);
int OpenResultOf(int engineCode);

}  // namespace dashengine
