// Which predictor, rule and sensitivity the settings select.
#include <gtest/gtest.h>

#include "abr/AbrFactory.h"
#include "support/Platform.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;

namespace {

TEST(AbrFactory, TheSettingsChooseByExactName)
{
    // Names match by case, so "kalman" gets the default predictor, and an "abr" that is no object
    // gets the default rule. An unknown or absent SwitchMode ends in NORMAL_SENSITIVITY with a
    // warning, except in the first row, where the L2ALL rule is chosen and no warning is expected.
    const struct {
        std::string streaming;
        const char* predictor;
        const char* rule;
        ESwitchMode mode;
        bool wrongMode;
    } cases[] = {
        {R"({"bw_checker": {"rule_name": "ACTE"}, "abr": {"rule_name": "L2ALL"}})", "ACTEBandwidthPredictor",
         "L2ABitrateSwitcher", NORMAL_SENSITIVITY, false},
        {R"({"bw_checker": {"rule_name": "EWMA"}, "SwitchMode": "LOW_SENSITIVITY"})", "EWMAandwidthPredictor",
         "LegacySegSwitcher", LOW_SENSITIVITY, false},
        {R"({"bw_checker": {"rule_name": "Kalman"}, "SwitchMode": "HIGH_SENSITIVITY"})", "KalmanBandwidthPredictor",
         "LegacySegSwitcher", HIGH_SENSITIVITY, false},
        {R"({"bw_checker": {"rule_name": "kalman"}, "abr": 5, "SwitchMode": "high"})", "AvgBandwidthPredictor",
         "LegacySegSwitcher", NORMAL_SENSITIVITY, true},
        {"{}", "AvgBandwidthPredictor", "LegacySegSwitcher", NORMAL_SENSITIVITY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.streaming);
        // A new capture for each row, so that a warning from an earlier row cannot satisfy a later
        // one.
        testsupport::LogCapture log;
        // Declared before the components, so that it is destroyed after them.
        dashengine::DashSettingMgr settings;
        // A value of the wrong type is still valid JSON, so the update succeeds and the fallback
        // is left to the factory.
        ASSERT_TRUE(settings.UpdateSettingJson(R"({"streaming": )" + c.streaming + "}"));
        const AbrComponents abr = CreateAbrComponents(settings);
        EXPECT_EQ(abr.predictor->GetCheckerName(), c.predictor);
        EXPECT_EQ(abr.switcher->GetRuleName(), c.rule);
        EXPECT_EQ(abr.mode, c.mode);
        EXPECT_EQ(log.Contains("wrong switch mode"), c.wrongMode);
    }
}

}  // namespace
