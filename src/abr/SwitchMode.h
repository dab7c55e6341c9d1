// How eagerly the bandwidth estimate and the bitrate choice follow the network.
#pragma once

#include <array>

enum ESwitchMode : int {
    LOW_SENSITIVITY = 0,
    NORMAL_SENSITIVITY = 1,
    HIGH_SENSITIVITY = 2,
};

namespace Dashcommon {

template <typename Row>
using PerSwitchMode = std::array<Row, HIGH_SENSITIVITY + 1>;

// A mode that has no row gets the normal one.
template <typename Row>
constexpr const Row& RowForMode(const PerSwitchMode<Row>& table, ESwitchMode mode)
{
    return table[mode >= LOW_SENSITIVITY && mode <= HIGH_SENSITIVITY ? mode : NORMAL_SENSITIVITY];
}

}  // namespace Dashcommon
