// The host's answers for the engine's error codes.
#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include "dashengine/DashApi.h"
#include "util/DashCodes.h"

namespace dashengine {
namespace {

TEST(PullResult, TellsWhatFailed)
{
    const struct {
        int engineCode;
        int result;
    } rows[] = {
        {kErrNone, DASH_OK},
        {kErrEndOfStream, DASH_END_OF_STREAM},
        {kErrRecv, DASH_ERROR_TRANSFER},
        {kErrPartialTransfer, DASH_ERROR_TRANSFER},
        {kErrTimeout, DASH_ERROR_TRANSFER},
        {kErrHttp404, DASH_ERROR_HTTP_404},
        {kErrRetriesSpent, DASH_ERROR_RETRIES_SPENT},
        {kErrMpdParseFail, DASH_ERROR_MPD_PARSE},
        {kErrEmptyUrl, DASH_ERROR_MPD_PARSE},
        {kErrRefusedRequest, DASH_ERROR_MPD_PARSE},
        {kErrMpdDownloadWithStatus, DASH_ERROR_MPD_DOWNLOAD},
        {kErrMpdDownloadNoStatus, DASH_ERROR_MPD_DOWNLOAD},
        {kErrHostNotResolved, DASH_ERROR_TRANSPORT},
        {kErrCertificate, DASH_ERROR_TRANSPORT},
        {kProcessInvalidBox, DASH_ERROR_TRANSPORT},
        {kErrFail, DASH_ERROR_TRANSPORT},
        {kErrAborted, DASH_ERROR_TRANSFER},
        {kErrBadOpenText, DASH_ERROR},
    };
    for (const auto& row : rows) EXPECT_EQ(PullResultOf(row.engineCode), row.result) << row.engineCode;
}

// A bare failure tells the host nothing to act on, so it is kept for what the host did wrongly.
TEST(PullResult, IsBareOnlyAfterARefusedOpenText)
{
    for (int code = -100'000; code <= 100; ++code)
        EXPECT_EQ(PullResultOf(code) == DASH_ERROR, code == kErrBadOpenText) << code;
}

}  // namespace
}  // namespace dashengine
