// Chooses an engine's predictor, switching rule and sensitivity from its settings.
#pragma once

#include <memory>
#include <string_view>

#include "abr/IBandwidthPredictor.h"
#include "abr/IBitrateSwitcher.h"

namespace dashengine {
class DashSettingMgr;
}

namespace Dashcommon {

// Names are compared exactly. An unknown one gives the averaging predictor, the default rule, the normal sensitivity.
std::unique_ptr<IBandwidthPredictor> CreateBandwidthPredictor(std::string_view ruleName);
std::unique_ptr<IBitrateSwitcher> CreateBitrateSwitcher(std::string_view ruleName,
                                                        dashengine::DashSettingMgr& settings);
ESwitchMode ParseSwitchMode(std::string_view name);

struct AbrComponents {
    std::unique_ptr<IBandwidthPredictor> predictor;
    std::unique_ptr<IBitrateSwitcher> switcher;
    ESwitchMode mode =
        NORMAL_SENSITIVITY;  // for the predictor's Start and the switcher's Init, which are still to call
};

// All three as the settings name them. The settings must outlive the switcher.
AbrComponents CreateAbrComponents(dashengine::DashSettingMgr& settings);

}  // namespace Dashcommon
