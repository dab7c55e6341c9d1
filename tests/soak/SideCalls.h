// The queries and setters that a host may call at any time, from any thread and from inside its event callback.
#pragma once

#include "soak/Dice.h"

namespace soak {

// Calls one of them, and frees what it hands over. None changes which segments are due, only their bitrate.
void MakeSideCall(int id, Dice& dice);

}  // namespace soak
