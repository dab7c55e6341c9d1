// URL resolution. The input is a base and a reference.
#include <algorithm>

#include "Fuzzing.h"
#include "url/url.h"
#include "util/DashUrlUtil.h"

namespace {

using Dash_url::Url;

// Check calls this only with a valid URL, whose spec must already be in final form: a second parse
// may change nothing.
void CheckReadsBackUnchanged(const Url& url)
{
    const Url again(url.spec());
    FUZZ_CHECK(again.is_valid());
    FUZZ_CHECK(again.spec() == url.spec());
    FUZZ_CHECK(again.host() == url.host());
    FUZZ_CHECK(again.EffectiveIntPort() == url.EffectiveIntPort());
    FUZZ_CHECK(again.ExtractFileName() == url.ExtractFileName());
    FUZZ_CHECK(again.PathForRequest() == url.PathForRequest());
}

// Nothing in it can end a request line early.
void CheckIsSafeToRequest(const Url& url)
{
    const std::string target = url.host() + url.PathForRequest();
    // The space and the codes below it, CR and LF among them, fail this comparison; where char is
    // signed, bytes from 0x80 do too.
    FUZZ_CHECK(std::all_of(target.begin(), target.end(), [](char c) { return c > ' '; }));
    FUZZ_CHECK(url.has_host());
    FUZZ_CHECK(url.GetOrigin().host() == url.host());
    FUZZ_CHECK(url.GetWithEmptyPath().spec() == url.Resolve("/").spec());
}

void Check(const Url& url)
{
    // The results are dropped: these calls come before the validity test so that an invalid URL
    // goes through them too.
    url.HostNoBrackets();
    url.HostIsIPAddress();
    url.DomainIs("origin.test");
    FUZZ_CHECK(url.spec().empty() != url.is_valid());
    if (!url.is_valid()) return;

    CheckReadsBackUnchanged(url);
    if (url.SchemeIs("http") || url.SchemeIs("https")) CheckIsSafeToRequest(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::SetLogging(true);
    fuzzing::Input input(data, size);
    const std::string base = input.Part();
    const std::string reference = input.Rest();

    const Url baseUrl(base);
    const Url resolved = baseUrl.Resolve(reference);
    Check(baseUrl);
    Check(resolved);
    // Check has tied an empty spec to an invalid URL, so a failed resolution must leave UrlResolve
    // as empty text.
    FUZZ_CHECK(Dashcommon::UrlResolve(base, reference) == resolved.spec());

    // No encoded text leads to another host.
    const Url encoded = baseUrl.Resolve(Dashcommon::urlEncode(reference));
    // Left raw, a reference such as //other.test/x names its own host; encoded, it must stay on
    // the base's.
    FUZZ_CHECK(!encoded.is_valid() || encoded.host() == baseUrl.host());
    return 0;
}
