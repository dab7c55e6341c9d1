#include <gtest/gtest.h>
#include <json/json.h>

#include <locale>
#include <thread>

#include "support/Platform.h"
#include "util/DashSettingMgr.h"

namespace {

using dashengine::DashSettingMgr;

constexpr char kDefaultsFile[] = "/etc/multimedia/dash_default_settings.json";
const std::string kTooDeep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";

Json::Value Parse(const std::string& text)
{
    Json::Value document;
    EXPECT_TRUE(Json::Reader().parse(text, document)) << text;
    return document;
}

Json::Value Copy(const DashSettingMgr& settings, const char* name = "update")
{
    Json::Value document = "untouched";
    settings.GetSetting(name, document);
    return document;
}

class Settings : public testing::Test {
protected:
    testsupport::FakeDeviceRoot m_device;
};

TEST_F(Settings, BuiltInDefaultsStandInForAMissingOrUselessFile)
{
    const DashSettingMgr builtIn;
    EXPECT_EQ(builtIn.Get<uint32_t>({"streaming", "maxConnectionTimeout"}), 10u);
    EXPECT_EQ(builtIn.Get<int64_t>({"streaming", "L1ServerTimeUs"}), -1);
    EXPECT_EQ(builtIn.Get<std::string>({"streaming", "bw_checker", "rule_name"}), "AVG");

    for (const std::string& file : {std::string("{}"), std::string("[1]"), std::string("{\"a\":1,\"b\""), kTooDeep}) {
        m_device.Write(kDefaultsFile, file);
        EXPECT_EQ(Copy(DashSettingMgr()), Copy(builtIn)) << file.substr(0, 20);
    }
}

struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(Settings, BuiltInDefaultsSurviveAHostLocaleWithADecimalComma)
{
    const std::locale before = std::locale::global(std::locale(std::locale(), new DecimalComma));
    const DashSettingMgr settings;
    std::locale::global(before);
    EXPECT_EQ(settings.Get<uint32_t>({"streaming", "maxConnectionTimeout"}), 10u);
    EXPECT_EQ(settings.Get<double>({"streaming", "abr", "video_overhead_factor"}), 1.1);
}

TEST_F(Settings, FractionsInFilesAndUpdatesReadAlikeUnderAHostLocaleWithADecimalComma)
{
    m_device.Write(kDefaultsFile, R"({"streaming": {"abr": {"video_overhead_factor": 1.25}}})");
    const std::locale before = std::locale::global(std::locale(std::locale(), new DecimalComma));
    DashSettingMgr settings;
    const bool updated = settings.UpdateSettingJson(R"({"abr": {"playback_rate": 0.5, "latency_ms": 2.5e3},
        "note": "v1.5 \" 0.5", /* 7.5 "quoted */ "n": -10.025E+1, "whole": 12e1} // 3.5 "more)");
    std::locale::global(before);

    ASSERT_TRUE(updated);
    EXPECT_EQ(settings.Get<double>({"streaming", "abr", "video_overhead_factor"}), 1.25);
    EXPECT_EQ(settings.Get<double>({"abr", "playback_rate"}), 0.5);
    EXPECT_EQ(settings.Get<int64_t>({"abr", "latency_ms"}), 2500);
    EXPECT_EQ(settings.Get<std::string>({"note"}), "v1.5 \" 0.5");
    EXPECT_EQ(settings.Get<double>({"n"}), -100.25);
    EXPECT_EQ(settings.Get<int32_t>({"whole"}), 120);
}

TEST_F(Settings, ADefaultsFileIsUsedAloneAndUpdatesLeaveTheDefaults)
{
    const std::string file = R"({"streaming": {"maxConnectionTimeout": 30}})";
    m_device.Write(kDefaultsFile, file);
    DashSettingMgr settings;
    EXPECT_EQ(Copy(settings), Parse(file));

    ASSERT_TRUE(settings.UpdateSettingJson(R"({"more": 1})"));
    EXPECT_EQ(Copy(settings, "default"), Parse(file));
    EXPECT_EQ(Copy(settings, "other"), "untouched");
}

TEST_F(Settings, AnUpdateMergesObjectsAndReplacesEverythingElse)
{
    m_device.Write(kDefaultsFile, R"({"o": {"x": 1, "y": 2}, "v": [1, 2]})");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"o": {"y": 3, "z": {"n": 4}}})", R"({"o": {"x": 1, "y": 3, "z": {"n": 4}}, "v": [1, 2]})"},
        {R"({"o": {}})", R"({"o": {}, "v": [1, 2]})"},
        {R"({"o": {"x": null}})", R"({"o": {"x": null, "y": 2}, "v": [1, 2]})"},
        {R"({"o": [5], "v": [6]})", R"({"o": [5], "v": [6]})"},
        {R"({"v": {"a": 1}} // comment)", R"({"o": {"x": 1, "y": 2}, "v": {"a": 1}})"},
        {"{}", R"({"o": {"x": 1, "y": 2}, "v": [1, 2]})"},
    };
    for (const auto& [update, merged] : cases) {
        DashSettingMgr settings;
        EXPECT_TRUE(settings.UpdateSettingJson(update)) << update;
        EXPECT_EQ(Copy(settings), Parse(merged)) << update;
    }
}

TEST_F(Settings, AnUpdateThatIsNoObjectIsRefused)
{
    DashSettingMgr settings;
    for (const char* text : {"", "text", R"({"debug": 1, )", "[1]", "7", "null", kTooDeep.c_str()})
        EXPECT_FALSE(settings.UpdateSettingJson(text));
    EXPECT_EQ(Copy(settings), Copy(settings, "default"));
}

TEST_F(Settings, AWrongTypeOrRangeReadsAsAbsent)
{
    DashSettingMgr settings;
    ASSERT_TRUE(settings.UpdateSettingJson(R"({"text": "7", "list": [1], "null": null, "minus": -1, "real": 2.9,
        "big": 3000000000, "exact": 9007199254740993, "huge": 9223372036854775808, "yes": true})"));

    EXPECT_FALSE(settings.Find<int32_t>({"text"}));
    EXPECT_FALSE(settings.Find<bool>({"text"}));
    EXPECT_FALSE(settings.Find<double>({"text"}));
    EXPECT_FALSE(settings.Find<std::string>({"list"}));
    EXPECT_FALSE(settings.Find<std::string>({"null"}));
    EXPECT_FALSE(settings.Find<uint32_t>({"minus"}));
    EXPECT_FALSE(settings.Find<int32_t>({"big"}));
    EXPECT_FALSE(settings.Find<int64_t>({"huge"}));
    EXPECT_FALSE(settings.Find<int32_t>({"list", "below", "further"}));
    EXPECT_FALSE(settings.Find<int32_t>({"missing", "below"}));

    EXPECT_EQ(settings.Get<uint32_t>({"big"}), 3000000000u);
    EXPECT_EQ(settings.Get<int64_t>({"exact"}), 9007199254740993);
    EXPECT_EQ(settings.Get<int32_t>({"real"}), 2);
    EXPECT_EQ(settings.Get<int64_t>({"yes"}), 1);
    EXPECT_TRUE(settings.Get<bool>({"minus"}));
}

TEST_F(Settings, TheApplicationsFileIsNamedByItsIdUpToTheFirstDot)
{
    const std::string apps = "/opt/usr/home/owner/apps_rw/";
    m_device.Write(apps + "app/dash_app_settings.json", R"({"streaming": {"maxConnectionTimeout": 3}})");
    m_device.Write(apps + "app/sub/dash_app_settings.json", R"({"reached": true})");
    m_device.Write(apps + "broken/dash_app_settings.json", R"({"reached": true, )");
    DashSettingMgr settings;

    for (const char* id : {"app", "app/sub.x", "broken.x", "absent.x"}) EXPECT_TRUE(settings.setAppId(id));
    EXPECT_EQ(Copy(settings), Copy(settings, "default"));

    settings.setAppId("app.player.main");
    EXPECT_EQ(settings.Get<int32_t>({"streaming", "maxConnectionTimeout"}), 3);
    EXPECT_EQ(settings.Get<int32_t>({"streaming", "MaxDownloadRetryCount"}), 10);
}

TEST_F(Settings, TheBufferDurationIsWrittenWhateverTheHostDoesMeanwhile)
{
    DashSettingMgr settings;
    const auto read = [&] { return settings.Get<std::string>({"streaming", "engineBufferDurationMs"}); };
    EXPECT_EQ(read(), "");

    std::thread host([&] {
        for (int i = 0; i < 200; ++i) settings.UpdateSettingJson(R"({"streaming": 5})");
    });
    for (int i = 0; i < 200; ++i) settings.setEngineBufferMs(read().size());
    host.join();

    settings.setEngineBufferMs(1500);
    EXPECT_EQ(read(), "1500");
}

}  // namespace
