// Puts the component canonicalisers together for each kind of URL.
#include "url/url_canon_whole.h"

#include <string>

#include "url/url_canon_authority.h"
#include "url/url_canon_path.h"

namespace Dash_url_canon {
namespace {

// A URL whose components may each lie in a text of their own.
struct Input {
    URLComponentSource texts;
    Parsed ranges;
};

Input Combine(std::string_view base, const Parsed& baseParsed, const Replacements& replacements)
{
    Input in{URLComponentSource(base), baseParsed};
    const auto take = [&](std::string_view URLComponentSource::*text, Component Parsed::*range) {
        if ((replacements.sources().*text).data() == nullptr) return;
        in.texts.*text = replacements.sources().*text;
        in.ranges.*range = replacements.components().*range;
    };
    take(&URLComponentSource::scheme, &Parsed::scheme);
    take(&URLComponentSource::username, &Parsed::username);
    take(&URLComponentSource::password, &Parsed::password);
    take(&URLComponentSource::host, &Parsed::host);
    take(&URLComponentSource::port, &Parsed::port);
    take(&URLComponentSource::path, &Parsed::path);
    take(&URLComponentSource::query, &Parsed::query);
    take(&URLComponentSource::ref, &Parsed::ref);
    return in;
}

Component AppendComponent(std::string_view text, CanonOutput& output)
{
    const int begin = output.length();
    output.Append(text);
    return output.Since(begin);
}

bool HasAuthority(const Parsed& ranges)
{
    return ranges.username.is_valid() || ranges.password.is_valid() || ranges.host.is_nonempty() ||
           ranges.port.is_valid();
}

// The scheme is in the output already.
bool AppendAuthority(const Input& in, CanonOutput& output, Parsed& out)
{
    const auto& [texts, ranges] = in;
    const int defaultPort = DefaultPortForScheme(out.scheme.In(output.view()));
    if (ranges.scheme.is_valid()) output.Append("//");

    bool valid = CanonicalizeUserInfo(texts.username, ranges.username, texts.password, ranges.password, output,
                                      out.username, out.password);
    valid &= CanonicalizeHost(texts.host, ranges.host, output, out.host);
    valid &= CanonicalizePort(texts.port, ranges.port, defaultPort, output, out.port);
    return valid && ranges.host.is_nonempty();
}

void AppendQueryAndRef(const Input& in, CharsetConverter* queryConverter, CanonOutput& output, Parsed& out)
{
    CanonicalizeQuery(in.texts.query, in.ranges.query, queryConverter, output, out.query);
    CanonicalizeRef(in.texts.ref, in.ranges.ref, output, out.ref);
}

// A path whose structure we do not know is copied; it can only be valid if it is printable ASCII.
bool AppendOpaquePath(const Input& in, CanonOutput& output, Parsed& out)
{
    if (!in.ranges.path.is_valid()) return true;
    const int begin = output.length();
    bool valid = true;
    for (char c : in.ranges.path.In(in.texts.path)) {
        if (IsAscii(c) && !IsControlChar(c))
            output.push_back(c);
        else
            valid &= AppendUTF8EscapedChar(c, output);
    }
    out.path = output.Since(begin);
    return valid;
}

}  // namespace

bool CanonicalizeStandardURL(std::string_view spec, const Parsed& parsed, CharsetConverter* queryConverter,
                             CanonOutput& output, Parsed& outParsed)
{
    return ReplaceStandardURL(spec, parsed, {}, queryConverter, output, outParsed);
}

bool CanonicalizeFileURL(std::string_view spec, const Parsed& parsed, CharsetConverter* queryConverter,
                         CanonOutput& output, Parsed& outParsed)
{
    return ReplaceFileURL(spec, parsed, {}, queryConverter, output, outParsed);
}

bool CanonicalizePathURL(std::string_view spec, const Parsed& parsed, CanonOutput& output, Parsed& outParsed)
{
    return ReplacePathURL(spec, parsed, {}, output, outParsed);
}

bool CanonicalizeMailtoURL(std::string_view spec, const Parsed& parsed, CanonOutput& output, Parsed& outParsed)
{
    return ReplaceMailtoURL(spec, parsed, {}, output, outParsed);
}

bool ReplaceStandardURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                        CharsetConverter* queryConverter, CanonOutput& output, Parsed& outParsed)
{
    const Input in = Combine(base, baseParsed, replacements);
    const bool hasAuthority = HasAuthority(in.ranges);
    outParsed = {};

    bool valid = CanonicalizeScheme(in.texts.scheme, in.ranges.scheme, output, outParsed.scheme);
    valid &= hasAuthority && AppendAuthority(in, output, outParsed);
    if (in.ranges.path.is_valid())
        valid &= CanonicalizePath(in.texts.path, in.ranges.path, output, outParsed.path);
    else if (hasAuthority || in.ranges.query.is_valid() || in.ranges.ref.is_valid())
        outParsed.path = AppendComponent("/", output);
    AppendQueryAndRef(in, queryConverter, output, outParsed);
    return valid;
}

bool ReplaceFileURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                    CharsetConverter* queryConverter, CanonOutput& output, Parsed& outParsed)
{
    const Input in = Combine(base, baseParsed, replacements);
    outParsed = {};

    outParsed.scheme = AppendComponent(kFileScheme, output);
    output.Append("://");
    bool valid = CanonicalizeHost(in.texts.host, in.ranges.host, output, outParsed.host);
    valid &= FileCanonicalizePath(in.texts.path, in.ranges.path, output, outParsed.path);
    if (!outParsed.host.is_nonempty()) CollapseLeadingSlashes(output, outParsed.path);
    AppendQueryAndRef(in, queryConverter, output, outParsed);
    return valid;
}

bool ReplacePathURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                    CanonOutput& output, Parsed& outParsed)
{
    const Input in = Combine(base, baseParsed, replacements);
    outParsed = {};

    bool valid = CanonicalizeScheme(in.texts.scheme, in.ranges.scheme, output, outParsed.scheme);
    valid &= AppendOpaquePath(in, output, outParsed);
    return valid;
}

bool ReplaceMailtoURL(std::string_view base, const Parsed& baseParsed, const Replacements& replacements,
                      CanonOutput& output, Parsed& outParsed)
{
    const Input in = Combine(base, baseParsed, replacements);
    outParsed = {};

    outParsed.scheme = AppendComponent(kMailtoScheme, output);
    output.push_back(':');
    const bool valid = AppendOpaquePath(in, output, outParsed);
    CanonicalizeQuery(in.texts.query, in.ranges.query, nullptr, output, outParsed.query);
    return valid;
}

bool FileCanonicalizePath(std::string_view spec, Component path, CanonOutput& output, Component& outPath)
{
    if (path.is_nonempty()) return CanonicalizePath(spec, path, output, outPath);
    outPath = AppendComponent("/", output);
    return true;
}

void CollapseLeadingSlashes(CanonOutput& output, Component& path)
{
    const int surplus = Dash_url_parse::CountConsecutiveSlashes(output.view(), path) - 1;
    if (surplus <= 0) return;
    const std::string collapsed(path.In(output.view()).substr(surplus));
    output.set_length(path.begin);
    path = AppendComponent(collapsed, output);
}

}  // namespace Dash_url_canon
