// The names by which the settings select predictors, rules and sensitivities.
#include "abr/AbrFactory.h"

#include "abr/ACTEBandwidthChecker.h"
#include "abr/DashAdaptiveSegSwitcher.h"
#include "abr/DashBandwidthChecker.h"
#include "abr/EWMABandwidthChecker.h"
#include "abr/KalmanBandwidthChecker.h"
#include "abr/L2ALLBitrateSwitcher.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

namespace Dashcommon {

// Setting strings become the objects and the mode that an engine adapts its bitrate with.
// CreateAbrComponents reads the three names, passes each to the function that resolves it, and
// returns the results together. An unrecognised name leads to a default instead of an error, so
// callers get a predictor and a switcher whatever the settings say.
std::unique_ptr<IBandwidthPredictor> CreateBandwidthPredictor(std::string_view ruleName)
{
    if (ruleName == "ACTE") return std::make_unique<ACTEBandwidthPredictor>();
    if (ruleName == "EWMA") return std::make_unique<EWMAandwidthPredictor>();
    if (ruleName == "Kalman") return std::make_unique<KalmanBandwidthPredictor>();
    return std::make_unique<AvgBandwidthPredictor>();
}

std::unique_ptr<IBitrateSwitcher> CreateBitrateSwitcher(std::string_view ruleName, dashengine::DashSettingMgr& settings)
{
    if (ruleName == "L2ALL") return std::make_unique<L2ALLBitrateSwitcher>(&settings);
    return std::make_unique<AdaptiveSegSwitcher>();
}

ESwitchMode ParseSwitchMode(std::string_view name)
{
    if (name == "LOW_SENSITIVITY") return LOW_SENSITIVITY;
    if (name == "HIGH_SENSITIVITY") return HIGH_SENSITIVITY;
    // An unknown name is logged here but still falls through to the normal mode. The two functions
    // above fall back without a message of their own.
    if (name != "NORMAL_SENSITIVITY") DASH_LOG("wrong switch mode,use NORMAL_SENSITIVITY instead");
    return NORMAL_SENSITIVITY;
}

AbrComponents CreateAbrComponents(dashengine::DashSettingMgr& settings)
{
    const auto switcherName = settings.Get<std::string>({"streaming", "abr", "rule_name"});
    const auto predictorName = settings.Get<std::string>({"streaming", "bw_checker", "rule_name"});
    const auto modeName = settings.Get<std::string>({"streaming", "SwitchMode"});
    DASH_LOG("settings abr_controller [%s] bw_checker[%s]", switcherName.c_str(), predictorName.c_str());
    DASH_LOG("settings SwitchMode [%s]", modeName.c_str());

    AbrComponents abr;
    abr.predictor = CreateBandwidthPredictor(predictorName);
    abr.switcher = CreateBitrateSwitcher(switcherName, settings);
    // These names come from the objects, not the settings, so a fallback shows up when compared
    // with the lines logged above. The default rule, for instance, reports itself as
    // LegacySegSwitcher.
    DASH_LOG("using  abr_controller [%s] bw_checker[%s]", abr.switcher->GetRuleName().c_str(),
             abr.predictor->GetCheckerName().c_str());
    abr.mode = ParseSwitchMode(modeName);
    return abr;
}

}  // namespace Dashcommon
