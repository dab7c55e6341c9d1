// The text that the host opens, from its groups and options to the bitrate rule that they configure.
#include "Fuzzing.h"
#include "abr/DashAdaptiveSegSwitcher.h"
#include "download/OpenText.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace {

using namespace dashengine;
using Dashcommon::ContainsText;

void ConfigureSwitcher(const OpenOptions& options)
{
    Dashcommon::AdaptiveSegSwitcher switcher;
    if (options.startBitrateLevel) switcher.SetStartBitrateLevel(*options.startBitrateLevel);
    if (options.startBitrate) switcher.SetStartBitrate(*options.startBitrate);
    switcher.SetSwitchParam(options.upTimerSec, options.bandwidthMargin);
    switcher.SetBitrateLimit(options.bitrateLimits, options.bitrateRanges);
}

// Whatever a cookie holds, it arrives whole, is never taken for an option, and does not show in the log.
void CheckAsCookie(const std::string& cookie)
{
    if (cookie.empty() || ContainsText(cookie, "}") || ContainsText(cookie, "|CP_PARAM={")) return;
    const std::string text = "http://origin.test/a.mpd|COOKIE={" + cookie + "}|UPTIMER=1";
    const PreparedOpenText prepared = PrepareOpenText(text);
    FUZZ_CHECK(prepared.accepted && prepared.cookie == cookie);
    FUZZ_CHECK(prepared.text == "http://origin.test/a.mpd|UPTIMER=1");
    if (cookie.front() != ' ')
        FUZZ_CHECK(Dashcommon::MaskSecrets(text) == "http://origin.test/a.mpd|COOKIE={***}|UPTIMER=1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::SetLogging(true);
    const std::string text = fuzzing::Input(data, size).Rest();
    Dashcommon::MaskSecrets(text);

    const PreparedOpenText prepared = PrepareOpenText(text);
    FUZZ_CHECK(prepared.text.size() <= text.size());

    const OpenOptions options = ReadOpenOptions(prepared.text);
    FUZZ_CHECK(Dashcommon::StartsWith(prepared.text, options.mpdUrl));
    FUZZ_CHECK(options.mpdUrl.find('|', 1) == std::string::npos);
    FUZZ_CHECK((options.partCount == 0) == prepared.text.empty());

    ConfigureSwitcher(options);
    CheckAsCookie(text);
    return 0;
}
