// What the host is answered for an engine error code: a pull tells what failed, an open how it ended.
#pragma once

namespace dashengine {

// DASH_ERROR only for a call that the host made wrongly: a refused open text, or an engine that it has closed.
int PullResultOf(int engineCode);
int OpenResultOf(int engineCode);

}  // namespace dashengine
