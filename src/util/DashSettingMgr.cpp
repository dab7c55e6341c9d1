/*
 * Keeps the engine's settings as two JSON trees: the defaults, loaded once from a device file or
 * else from the text below, and a working copy that starts equal to them and takes the changes.
 * Incoming text first has its fractions rewritten, is then parsed by jsoncpp, and is merged member
 * by member into the working copy. Find walks a path of names through that copy and converts what
 * it meets to the wanted type. A later change overrides an earlier one, so the order of the
 * updating calls decides which value holds. One lock covers both trees after construction, while
 * parsing is done outside it.
 */
#include "util/DashSettingMgr.h"

#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <type_traits>

#include "platform/Platform.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace dashengine {

// Must stay a valid JSON object: ParseText answers null for anything else, and the settings would
// then start out empty.
const char default_setting_str[] = R"({
    "debug": {
        "curl_debug": false
    },
    "streaming": {
        "multiQueueDuration": 0,
        "maxConnectionTimeout": 10,
        "MaxDownloadRetryCount": 10,
        "L1ServerTimeUs": -1,
        "lowLatencyEnabled": false,
        "SwitchMode": "NORMAL_SENSITIVITY",
        "abr": {
            "rule_name": "abrDynamic",
            "video_band_K_threshold": 800000,
            "video_overhead_factor": 1.1
        },
        "bw_checker": {
            "rule_name": "AVG"
        }
    },
    "accessibility": {
        "audio_description": false
    }
})";

namespace {

using Dashcommon::LockGuard;

constexpr char kDefaultsFile[] = "/etc/multimedia/dash_default_settings.json";
constexpr char kApplicationsFolder[] = "/opt/usr/home/owner/apps_rw/";
constexpr char kApplicationFileName[] = "/dash_app_settings.json";

// False for an empty text, so WithoutPoint leaves "1." and ".5" as they are.
bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), Dashcommon::IsDigit);
}

// jsoncpp reads a fraction by the C++ locale that the host may have set, and refuses 1.5 where that locale writes 1,5.
// As a whole mantissa and an exponent, 15e-1, the same number reads alike under every locale.
std::string WithoutPoint(std::string_view number)
{
    const size_t point = number.find('.');
    // A whole number stays untouched. With an exponent jsoncpp would read it as a double, which is
    // inexact for large integers.
    if (point == std::string_view::npos) return std::string(number);
    const size_t exponentMark = std::min(number.find_first_of("eE"), number.size());
    const bool hasExponent = exponentMark < number.size();
    const std::string_view sign = Dashcommon::StartsWith(number, "-") ? "-" : "";
    const std::string_view whole = number.substr(sign.size(), point - sign.size());
    const std::string_view fraction = number.substr(point + 1, exponentMark - point - 1);
    // Without an exponent the start is cut to the size, as substr throws beyond it.
    std::string_view exponent = number.substr(std::min(exponentMark + 1, number.size()));
    // Read before the sign is removed below, so that "-3" counts as minus three.
    const int64_t exponentValue = Dashcommon::ParseInt64(exponent);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.remove_prefix(1);
    // jsoncpp refuses a malformed number whatever the locale.
    if (!IsDigits(whole) || !IsDigits(fraction) || (hasExponent && !IsDigits(exponent))) return std::string(number);

    std::string mantissa = std::string(whole).append(fraction);
    // JSON allows no leading zeros, but one digit must remain: 0.05 gives "005", then "5" and
    // 5e-2, while 0.0 gives "00", then "0" and 0e-1.
    mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size() - 1));
    // -12.50e3 has the mantissa 1250 and the scale 3 - 2 = 1, which gives -1250e1. Saturating
    // keeps an extreme exponent from overflowing.
    const int64_t scale = Dashcommon::SaturatingSub(exponentValue, static_cast<int64_t>(fraction.size()));
    return std::string(sign).append(mantissa).append("e").append(std::to_string(scale));
}

// Where a string, a comment or any other token that starts at `at` ends.
size_t EndOfToken(std::string_view text, size_t at)
{
    // `at` must lie inside the text. Each result below is greater than `at`, which is what ends
    // the caller's loop.
    const std::string_view rest = text.substr(at);
    if (rest.front() == '"') {
        for (size_t i = 1; i < rest.size(); ++i) {
            // Skips the escaped character, so that \" does not end the string.
            if (rest[i] == '\\')
                ++i;
            else if (rest[i] == '"')
                return at + i + 1;
        }
        return text.size();
    }
    // Comments are taken whole, or a quote inside one would seem to open a string.
    if (Dashcommon::StartsWith(rest, "//")) return std::min(text.find('\n', at), text.size());
    if (Dashcommon::StartsWith(rest, "/*")) return std::min(text.find("*/", at + 2), text.size() - 2) + 2;
    if (rest.front() == '-' || Dashcommon::IsDigit(rest.front()))
        return std::min(text.find_first_not_of("0123456789+-.eE", at), text.size());
    return at + 1;
}

// Only tokens that start with a digit or a minus sign can change. Strings and comments are copied
// as they are, so "1.5" in quotes keeps its point.
std::string WithNumbersWithoutPoint(std::string_view text)
{
    std::string rewritten;
    rewritten.reserve(text.size());
    for (size_t at = 0, end = 0; at < text.size(); at = end) {
        end = EndOfToken(text, at);
        const std::string_view token = text.substr(at, end - at);
        if (token.front() == '-' || Dashcommon::IsDigit(token.front()))
            rewritten += WithoutPoint(token);
        else
            rewritten += token;
    }
    return rewritten;
}

// Both readers answer null for anything but an object. jsoncpp throws on text that is nested too deeply.

Json::Value ParseText(const std::string& text)
{
    try {
        Json::Value document;
        if (Json::Reader().parse(WithNumbersWithoutPoint(text), document) && document.isObject()) return document;
    } catch (const Json::Exception&) {
    }
    return {};
}

// A file that could not be opened reads as empty text, which fails to parse and is logged. Valid
// JSON that is no object gives null without a log line.
Json::Value ParseFile(std::istream& file)
{
    std::string error;
    try {
        const std::string text = WithNumbersWithoutPoint(std::string(std::istreambuf_iterator<char>(file), {}));
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        Json::Value document;
        if (reader->parse(text.data(), text.data() + text.size(), &document, &error))
            return document.isObject() ? document : Json::Value();
    } catch (const Json::Exception& exception) {
        error = exception.what();
    }
    DASH_LOG("fail to open file %s", error.c_str());
    return {};
}

Json::Value LoadDefaults()
{
    std::ifstream file(dashplatform::DevicePath(kDefaultsFile));
    Json::Value defaults = ParseFile(file);
    // Both null and {} are empty. A file with any member replaces the built-in text entirely, so
    // names it lacks have no default.
    if (!defaults.empty()) return defaults;
    DASH_LOG("error when parser file %d , using default value in header", static_cast<int>(defaults.size()));
    return ParseText(default_setting_str);
}

const Json::Value* Walk(const Json::Value& root, DashSettingMgr::KeyPath path)
{
    const Json::Value* value = &root;
    for (const std::string_view name : path) {
        // Tested before each step, since jsoncpp refuses to search a value that is no object. An
        // empty path answers the root.
        if (!value || !value->isObject()) return nullptr;
        value = value->find(name.data(), name.data() + name.size());
    }
    return value;
}

template <typename Integer>
std::optional<Integer> ToInteger(const Json::Value& number)
{
    constexpr double kInt64Limit = 0x1p63;
    const bool isExact = number.isInt64();
    // Casting a double beyond the range of int64_t is undefined. The condition is written as a
    // negation so that NaN fails it too.
    if (!isExact && !(number.asDouble() > -kInt64Limit && number.asDouble() < kInt64Limit)) return std::nullopt;

    const int64_t wide = isExact ? number.asInt64() : static_cast<int64_t>(number.asDouble());
    const auto narrow = Dashcommon::SaturateCast<Integer>(wide);
    // A value that saturating changed does not fit: -1 as uint32_t gives nothing rather than 0. A
    // fraction was already cut toward zero, so 1.9 gives 1.
    return narrow == wide ? std::optional(narrow) : std::nullopt;
}

template <typename T>
std::optional<T> Convert(const Json::Value& value)
{
    // Booleans count as numbers, so true reads as 1. A string never becomes a number: "10" asked
    // for as an integer gives nothing.
    const bool isNumber = value.isNumeric() || value.isBool();
    if constexpr (std::is_same_v<T, std::string>) {
        if (isNumber || value.isString()) return value.asString();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (isNumber) return value.asBool();
    } else if constexpr (std::is_same_v<T, double>) {
        if (isNumber) return value.asDouble();
    } else {
        if (isNumber) return ToInteger<T>(value);
    }
    return std::nullopt;
}

}  // namespace

// The working copy is made from *m_defaultSettings, so that member must be declared, and thereby
// initialized, first.
DashSettingMgr::DashSettingMgr()
    : m_defaultSettings(std::make_unique<Json::Value>(LoadDefaults())),
      m_settings(std::make_unique<Json::Value>(*m_defaultSettings))
{
}

DashSettingMgr::~DashSettingMgr() = default;

template <typename T>
std::optional<T> DashSettingMgr::Find(KeyPath path) const
{
    // Held until the conversion is done, because `value` points into the tree that an update may
    // change. The caller gets a copy.
    const LockGuard guard(m_lock);
    const Json::Value* value = Walk(*m_settings, path);
    return value ? Convert<T>(*value) : std::nullopt;
}

// The template's body is visible only here, so a type not listed would fail to link.
template std::optional<bool> DashSettingMgr::Find(KeyPath) const;
template std::optional<int32_t> DashSettingMgr::Find(KeyPath) const;
template std::optional<uint32_t> DashSettingMgr::Find(KeyPath) const;
template std::optional<int64_t> DashSettingMgr::Find(KeyPath) const;
template std::optional<double> DashSettingMgr::Find(KeyPath) const;
template std::optional<std::string> DashSettingMgr::Find(KeyPath) const;

// Any other name leaves `out` as it was.
void DashSettingMgr::GetSetting(std::string_view name, Json::Value& out) const
{
    const LockGuard guard(m_lock);
    if (name == "default") out = *m_defaultSettings;
    if (name == "update") out = *m_settings;
}

bool DashSettingMgr::UpdateSettingJson(const std::string& text)
{
    const Json::Value update = ParseText(text);
    // Null marks text that was refused. An empty object passes, changes nothing in a filled tree
    // and answers true.
    if (update.isNull()) return false;

    const LockGuard guard(m_lock);
    if (m_settings->empty()) {
        DASH_LOG("m_setting is NULL, apend it");
        *m_settings = update;
        DASH_LOG("reset m_settings toStyledString[%s]", m_settings->toStyledString().c_str());
    } else {
        MergeSetting(update, *m_settings);
    }
    return true;
}

bool DashSettingMgr::setAppId(const char* appId)
{
    // A null id becomes "", which has no dot and is turned down by AppSetting. The answer does not
    // tell whether a file was applied.
    AppSetting(appId ? appId : "");
    return true;
}

bool DashSettingMgr::setEngineBufferMs(uint32_t durationMs)
{
    const LockGuard guard(m_lock);
    Json::Value& streaming = (*m_settings)["streaming"];
    // Indexing by name needs an object, so any other value that an update put here is replaced.
    if (!streaming.isObject()) streaming = Json::objectValue;
    streaming["engineBufferDurationMs"] = durationMs;
    return true;
}

// The caller holds the lock. Objects are merged in depth, so
// {"streaming":{"maxConnectionTimeout":5}} changes one value and keeps its neighbours. A null
// update has no members and changes nothing.
void DashSettingMgr::MergeSetting(const Json::Value& update, Json::Value& target)
{
    int index = 0;
    for (auto member = update.begin(); member != update.end(); ++member, ++index) {
        const std::string name = member.name();
        DASH_LOG("member name[%d][%s]", index, name.c_str());
        // Must come before the indexing below, which inserts a missing name as null.
        DASH_LOG("%s",
                 target.isMember(name) ? "root contains the member" : "root didn't contains the member,insert it");

        Json::Value& counterpart = target[name];
        // An empty object does not merge but replaces, which is how an update clears a whole
        // group. Arrays are replaced too, not joined.
        if (member->isObject() && !member->empty() && counterpart.isObject())
            MergeSetting(*member, counterpart);
        else
            counterpart = *member;
    }
}

void DashSettingMgr::AppSetting(std::string_view appId)
{
    // A "/" would let the id choose any file.
    const size_t dot = appId.find('.');
    if (dot == std::string_view::npos || Dashcommon::ContainsText(appId, "/")) {
        DASH_LOG("can't get valid appId");
        return;
    }

    // The part before the first dot names the folder: "player.main" reads
    // /opt/usr/home/owner/apps_rw/player/dash_app_settings.json, as mapped by DevicePath.
    const std::string path = kApplicationsFolder + std::string(appId.substr(0, dot)) + kApplicationFileName;
    std::ifstream file(dashplatform::DevicePath(path));
    // Having no settings file is normal for an application, so nothing is logged.
    if (!file) return;
    const Json::Value document = ParseFile(file);
    if (document.empty()) DASH_LOG("error when parse app setting file %s", path.c_str());

    const LockGuard guard(m_lock);
    MergeSetting(document, *m_settings);
}

}  // namespace dashengine
