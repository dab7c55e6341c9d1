// The exported functions that hand the engine the host's choices and preferences.
#include "dashengine/DashApi.h"
#include "engine/InstanceList.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"

using namespace dashengine;

namespace {

// A setter that answers the same whatever came of it.
template <typename Setter, typename... Arguments>
int Tell(int id, DashResult result, Setter setter, Arguments... arguments)
{
    return WithEngine(id, [&](CDashEngine& engine) {
        (engine.*setter)(arguments...);
        return result;
    });
}

template <typename Setter>
int SetText(int id, Setter setter, const char* text)
{
    return text ? Tell(id, DASH_DONE, setter, text) : DASH_ERROR;
}

template <typename Setter>
int SetPreference(const char* name, int id, Setter setter, const char* text)
{
    DASH_LOG("%s begin", name);
    if (text) DASH_LOG("%s \"%s\"", name, text);
    const int result = SetText(id, setter, text);
    DASH_LOG("%s end", name);
    return result;
}

}  // namespace

int DashSetOnEventCallback(int id, void* callback, void* userData)
{
    DASH_LOG("DashSetOnEventCallback function in");
    return Tell(id, DASH_OK, &CDashEngine::SetOnEventCallbackEx, callback, userData);
}

int DashSetInitialBitrates(int id, uint32_t bitrate)
{
    return WithEngine(id, [&](CDashEngine& engine) { return engine.SetInitialBitrates(bitrate); });
}

int DashSetBitrates(int id, uint32_t bitrate)
{
    DASH_LOG("DashSetBitrates,%d,%u", id, bitrate);
    return Tell(id, DASH_OK, &CDashEngine::SetBitrates, bitrate);
}

int DashSetAdaptiveBitrates(int id)
{
    DASH_LOG("DashSetAdaptiveBitrates");
    return Tell(id, DASH_OK, &CDashEngine::SetAdaptiveBitrates);
}

int DashSetVariantInfo(int id, _VariantData* limit)
{
    if (limit) DASH_LOG("the bw[%u],height[%u],width[%u]", limit->bandwidth, limit->height, limit->width);
    return WithEngine(
        id, [&](CDashEngine& engine) { return engine.DashSetVariantInfo(limit) == kErrNone ? DASH_OK : DASH_ERROR; });
}

int DashSetPreferredLanguage(int id, const char* language)
{
    return SetPreference(__func__, id, &CDashEngine::DashSetPreferredLanguage, language);
}

int DashSetPreferredSubtitleMainLanguage(int id, const char* language)
{
    return SetPreference(__func__, id, &CDashEngine::DashSetPreferredSubtitleMainLanguage, language);
}

int DashSetPreferredSubtitleSubLanguage(int id, const char* language)
{
    return SetPreference(__func__, id, &CDashEngine::DashSetPreferredSubtitleSubLanguage, language);
}

int DashSetAppId(int id, const char* appId)
{
    return SetPreference(__func__, id, &CDashEngine::DashSetAppId, appId);
}

int DashSetAudioSupportedCodec(int id, const char* mediaType)
{
    if (mediaType) DASH_LOG("codecMimetype %s \n", mediaType);
    return SetText(id, &CDashEngine::SetAudioSupportedcodec, mediaType);
}

int DashSetVideoSupportedCodec(int id, const char* mediaType, int maxWidth, int maxHeight)
{
    if (!mediaType) return DASH_ERROR;
    DASH_LOG("codecMimetype %s width %d height %d \n", mediaType, maxWidth, maxHeight);
    return Tell(id, DASH_DONE, &CDashEngine::SetVideoSupportedCodec, mediaType, maxWidth, maxHeight);
}

int DashEnableCodecFilter(int id)
{
    DASH_LOG("Enable DASH codec filter\n");
    return Tell(id, DASH_OK, &CDashEngine::EnableCodecFilter);
}

int DashDisableCodecFilter(int id)
{
    DASH_LOG("Disable DASH codec filter\n");
    return Tell(id, DASH_OK, &CDashEngine::DisableCodecFilter);
}

int DashSetCertificatePath(int id, const char* folder)
{
    DASH_LOG("DashSetCertificatePath function in");
    return SetText(id, &CDashEngine::SetCertificatePath, folder);
}

int DashSetCertificateInfo(int id, const char* file)
{
    DASH_LOG("DashSetCertificateInfo function in");
    return SetText(id, &CDashEngine::SetCertificateInfo, file);
}

int DashUpdateSetting(int id, const char* json)
{
    DASH_LOG("DashUpdateSetting");
    return WithEngine(id, [&](CDashEngine& engine) { return json && engine.UpdateSetting(json); });
}

int DashGetSetting(int id, const char* key, char* value)
{
    DASH_LOG("DashGetSetting");
    if (!key || !value) return DASH_ERROR;
    return QueryEngine(id, [&](CDashEngine& engine) {
        const std::string answer = engine.GetSetting(key);
        answer.copy(value, answer.size());
        return answer != CDashEngine::kUnknownSetting;
    });
}

int DashStreamChange(int id, const char* url, int /*unused*/)
{
    return WithoutThrowing([&] {
        if (url) DASH_LOG("DashStreamChange: %d,%s", id, Dashcommon::MaskSecrets(url).c_str());
        return DASH_ERROR;
    });
}

int DashExecute(int /*id*/, const char* /*first*/, const char* /*second*/, const char* /*third*/)
{
    return DASH_ERROR;
}

int DashSetDRMProperty(int /*id*/, int /*property*/, const char* /*value*/)
{
    return DASH_ERROR;
}
