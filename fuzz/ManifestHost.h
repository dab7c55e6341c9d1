// The host's side of a presentation: it reads and frees every record it is handed, so the sanitizers see them all.
#pragma once

#include "presentation/CDashDataHandler.h"

namespace fuzzing {

void TakeEvent(int code, int param, long long value, void* data, void* userData);

// Makes the queries behind the exported functions.
void AskEverything(dashengine::CDashDataHandler& handler);

}  // namespace fuzzing
