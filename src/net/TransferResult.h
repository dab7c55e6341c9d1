// The rules that turn the end of a transfer into an engine error code.
#pragma once

#include <curl/curl.h>

namespace Dashcommon {

// The first mapping, which looks at libcurl's result alone.
int MapCurlResult(CURLcode result, int httpStatus);

// What a failed transfer comes to: success when its body is complete after all, a retry, or an error.
int JudgeFailure(int code, int httpStatus, bool bodyComplete);

}  // namespace Dashcommon
