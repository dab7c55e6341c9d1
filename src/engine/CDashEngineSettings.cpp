// What the host can choose: bitrates, codecs, its callbacks and the settings.
#include <algorithm>

#include "engine/CDashEngine.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

bool CDashEngine::GetAdaptiveBitrates(unsigned long* bitrates, uint32_t max, uint32_t* count, uint32_t* current) const
{
    // A refresh must not change the list between the answers.
    const MpdView locked = m_dataHandler.viewMpd();
    *count = std::min(max, m_dataHandler.GetStreamCount(StreamType::Video));
    DASH_LOG("streamCount %u", *count);
    for (uint32_t i = 0; i < *count; ++i) bitrates[i] = m_dataHandler.GetStreamBitrate(i, StreamType::Video);

    const int index = m_dataHandler.GetCurrentStreamIndex(StreamType::Video);
    DASH_LOG("currentIndex %d", index);
    *current = static_cast<uint32_t>(index);
    return true;
}

int CDashEngine::SetInitialBitrates(uint32_t bitrate)
{
    return IsStop() ? m_dataProcessMgr.SetInitialBitrates(bitrate) : kErrFail;
}

void CDashEngine::SetBitrates(uint32_t bitrate)
{
    if (IsOpen()) m_dataProcessMgr.SetBitrates(bitrate);
}

void CDashEngine::SetAdaptiveBitrates()
{
    if (IsOpen()) m_dataProcessMgr.SetAdaptiveBitrates();
}

int CDashEngine::DashSetVariantInfo(const _VariantData* limit)
{
    return IsOpen() ? m_dataProcessMgr.SetVariantLimit(limit) : kErrFail;
}

bool CDashEngine::SetCurrentStream(int index)
{
    const MpdView locked = m_dataHandler.viewMpd();
    if (index < 0 || static_cast<uint32_t>(index) >= m_dataHandler.GetStreamCount(StreamType::Video)) return false;
    SetEnableSwitch(false);

    const int current = m_dataHandler.GetCurrentStreamIndex(StreamType::Video);
    if (index == current) return true;
    DASH_LOG("Bitrate Change: %d -> %d", current, index);
    m_dataHandler.SetCurrentStreamIndex(index, StreamType::Video);
    return true;
}

void CDashEngine::SetOnEventCallbackEx(void* callback, void* userData)
{
    DASH_LOG("SetOnEventCallbackEx function in");
    m_playerSupport.SetOnEventCallbackEx(callback, userData);
}

void CDashEngine::SetOnDRMErrorCallbackEx(void* callback, void* userData)
{
    m_playerSupport.SetOnDRMErrorCallbackEx(callback, userData);
}

void CDashEngine::SetVideoSupportedCodec(const char* mediaType, int maxWidth, int maxHeight)
{
    m_codecInfo.SetVideoSupportedCodec(mediaType, static_cast<uint32_t>(maxWidth), static_cast<uint32_t>(maxHeight));
}

void CDashEngine::EnableCodecFilter()
{
    DASH_LOG("Enable Codec filter, last state is %d", m_codecInfo.IsFilterEnabled());
    m_codecInfo.SetFilterEnabled(true);
}

void CDashEngine::DisableCodecFilter()
{
    DASH_LOG("Disable Codec filter, last state is %d", m_codecInfo.IsFilterEnabled());
    m_codecInfo.SetFilterEnabled(false);
}

void CDashEngine::DashSetAppId(const char* appId)
{
    m_dataProcessMgr.setAppId(appId);
    m_settingMgr.setAppId(appId);
}

bool CDashEngine::UpdateSetting(const std::string& json)
{
    m_settingMgr.UpdateSettingJson(json);
    return true;
}

std::string CDashEngine::GetSetting(const std::string& key) const
{
    if (key != "streaming:engineBufferDurationMs") return kUnknownSetting;
    // Only ever a number, whatever a settings file has put there: the host's buffer has no size.
    const auto durationMs = m_settingMgr.Find<uint32_t>({"streaming", "engineBufferDurationMs"});
    return durationMs ? std::to_string(*durationMs) : "";
}

}  // namespace dashengine
