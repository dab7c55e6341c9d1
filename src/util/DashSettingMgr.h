// An engine's settings: one JSON document made of the device's defaults, the application's file and the host's updates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/DashMutex.h"

namespace Json {
class Value;
}

namespace dashengine {

// The defaults of a device that has no defaults file.
extern const char default_setting_str[];

// Thread-safe. It takes no other lock while it holds its own.
class DashSettingMgr {
public:
    // Member names from the root: {"streaming", "abr", "rule_name"}.
    using KeyPath = std::initializer_list<std::string_view>;

    DashSettingMgr();
    ~DashSettingMgr();

    // One setting, without a copy of the document. T is bool, int32_t, uint32_t, int64_t, double or std::string.
    // Numbers and booleans convert to each other and to text. Null, any other type, and a number beyond T's range
    // read as absent.
    template <typename T>
    std::optional<T> Find(KeyPath path) const;

    // The same, with false, 0 or "" for an absent setting.
    template <typename T>
    T Get(KeyPath path) const
    {
        return Find<T>(path).value_or(T{});
    }

    // Copies the current document for "update" and the defaults for "default"; any other name leaves `out` alone.
    void GetSetting(std::string_view name, Json::Value& out) const;

    // Merges a JSON object into the current document. False, and no change, for any other text.
    bool UpdateSettingJson(const std::string& text);

    // Merges the application's settings file, if it has one. Always true.
    bool setAppId(const char* appId);

    // Sets "streaming" / "engineBufferDurationMs". Always true.
    bool setEngineBufferMs(uint32_t durationMs);

private:
    static void MergeSetting(const Json::Value& update, Json::Value& target);
    void AppSetting(std::string_view appId);

    mutable Dashcommon::RecursiveMutex m_lock;
    // Both are always objects. Pointers keep jsoncpp out of this header.
    const std::unique_ptr<const Json::Value> m_defaultSettings;
    const std::unique_ptr<Json::Value> m_settings;
};

}  // namespace dashengine
