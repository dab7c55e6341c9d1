// The representation lists that the switcher tests choose from.
#pragma once

#include <vector>

#include "abr/IBitrateSwitcher.h"

namespace testsupport {

inline const std::vector<Dashcommon::bs_streaminfo_t> kVideoLadder = {
    {500'000, 360, 640}, {1'000'000, 540, 960}, {2'000'000, 720, 1280}, {4'000'000, 1080, 1920}};
inline const std::vector<Dashcommon::bs_streaminfo_t> kAudioLadder = {{64'000}, {128'000}, {128'000}};

}  // namespace testsupport
