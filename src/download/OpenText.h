// The text that the host opens: a manifest URL with option groups, option parts and start anchors around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abr/IBitrateSwitcher.h"

namespace dashengine {

// The open text without its "ms3://" and its "|NAME={...}" groups, and what those and the anchors said.
struct PreparedOpenText {
    bool accepted = true;  // false after a malformed group
    std::string text;      // the anchors stay in it
    std::string cpText;
    std::optional<std::string> cookie;
    std::optional<std::string> anchorPeriodId;
    std::optional<int64_t> anchorTimeMs;
};

PreparedOpenText PrepareOpenText(std::string text);

// The "|"-separated parts of a prepared text. What no part mentions is left empty.
struct OpenOptions {
    static constexpr int kDefaultBandwidthMargin = 128;

    size_t partCount = 0;
    std::string mpdUrl;
    std::vector<Dashcommon::bitrateParam_t> bitrateLimits;
    std::vector<Dashcommon::BitrateRange> bitrateRanges;
    int upTimerSec = 0;
    int bandwidthMargin = kDefaultBandwidthMargin;
    std::optional<int> startBitrate;
    std::optional<Dashcommon::ENUM_START_BITRATE_LEVEL> startBitrateLevel;
    std::optional<std::string> proxy;
    std::optional<std::string> userAgent;
    std::optional<std::string> drmType;
    std::optional<int> clientId;
    std::optional<int> startTimeSec;
};

OpenOptions ReadOpenOptions(std::string_view text);

}  // namespace dashengine
