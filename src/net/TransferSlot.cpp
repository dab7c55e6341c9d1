#include "net/TransferSlot.h"

namespace Dashcommon {

BodyWindow& TransferSlot::Window()
{
    if (window) return *window;

    curl_off_t length = -1;
    if (easy->GetInfo(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) && length >= 0) response.contentLength = length;
    // An error page is no part of the resource, so the range does not apply to it.
    return window.emplace(IsHttpSuccess(response.status) ? range : HttpRange{}, response);
}

void TransferSlot::PublishResourceLength()
{
    if (window && window->ResourceLength()) resourceLength = static_cast<int64_t>(*window->ResourceLength());
}

}  // namespace Dashcommon
