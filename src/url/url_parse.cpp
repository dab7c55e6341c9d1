// The parsers, each a series of cuts through a range of the text.
#include "url/url_parse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Dash_url_parse {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The two sides of a delimiter.
struct Halves {
    Component before;
    Component after;
};

// `offset` counts from the start of the range. Without a delimiter all is `before`, and `after` is absent.
Halves SplitAround(Component range, size_t offset)
{
    if (offset == kNotFound) return {range, {}};
    const int delimiter = range.begin + static_cast<int>(offset);
    return {MakeRange(range.begin, delimiter), MakeRange(delimiter + 1, range.end())};
}

Halves SplitAtFirst(std::string_view spec, Component range, char delimiter)
{
    return SplitAround(range, range.In(spec).find(delimiter));
}

// Like SplitAtFirst, but the character that ends the first half belongs to the second.
Halves SplitBefore(std::string_view spec, Component range, bool (*endsFirstHalf)(char))
{
    const std::string_view text = range.In(spec);
    const int cut =
        range.begin + static_cast<int>(std::find_if(text.begin(), text.end(), endsFirstHalf) - text.begin());
    return {MakeRange(range.begin, cut), MakeRange(cut, range.end())};
}

// Trims the text and cuts it at the scheme's colon. Without a scheme all is `after`.
Halves SplitScheme(std::string_view spec)
{
    const Component trimmed = TrimURL(spec);
    const Halves halves = SplitAtFirst(spec, trimmed, ':');
    return halves.after.is_valid() ? halves : Halves{{}, trimmed};
}

Component Skip(Component range, int count)
{
    return MakeRange(range.begin + count, range.end());
}

Component AbsentIfEmpty(Component range)
{
    return range.is_nonempty() ? range : Component{};
}

// The offset of the colon before the port. The colons of an IPv6 address do not count, even if its "]" is missing.
size_t FindPortColon(std::string_view server)
{
    const size_t last = server.find_last_of(":]");
    if (last == kNotFound || server[last] == ']') return kNotFound;
    const bool bracketLeftOpen = server.front() == '[' && server.find(']') == kNotFound;
    return bracketLeftOpen ? kNotFound : last;
}

}  // namespace

int Parsed::Length() const
{
    return ref.is_valid() ? ref.end() : CountCharactersBefore(ComponentType::Ref, false);
}

int Parsed::CountCharactersBefore(ComponentType type, bool includeDelimiter) const
{
    if (type == ComponentType::Scheme) return scheme.begin;

    const struct {
        ComponentType type;
        Component range;
        int delimiterBefore;
        int delimiterAfter;
    } layout[] = {
        {ComponentType::Scheme, scheme, 0, 1},     {ComponentType::Username, username, 0, 1},
        {ComponentType::Password, password, 0, 1}, {ComponentType::Host, host, 0, 0},
        {ComponentType::Port, port, 1, 0},         {ComponentType::Path, path, 0, 0},
        {ComponentType::Query, query, 1, 0},       {ComponentType::Ref, ref, 1, 0},
    };
    int position = 0;
    for (const auto& slot : layout) {
        if (!slot.range.is_valid()) continue;
        if (slot.type == type && !includeDelimiter) return slot.range.begin;
        if (slot.type >= type) return slot.range.begin - slot.delimiterBefore;
        position = slot.range.end() + slot.delimiterAfter;
    }
    return position;
}

Component TrimURL(std::string_view spec)
{
    size_t begin = 0;
    size_t end = spec.size();
    while (begin < end && ShouldTrimFromURL(spec[begin])) ++begin;
    while (end > begin && ShouldTrimFromURL(spec[end - 1])) --end;
    return MakeRange(static_cast<int>(begin), static_cast<int>(end));
}

Component ExtractScheme(std::string_view spec)
{
    return SplitScheme(spec).before;
}

int CountConsecutiveSlashes(std::string_view spec, Component range)
{
    return SplitBefore(spec, range, [](char c) { return !IsURLSlash(c); }).before.len;
}

Parsed ParseStandardURL(std::string_view spec)
{
    const auto [scheme, rest] = SplitScheme(spec);
    Parsed parsed;
    parsed.scheme = scheme;
    ParseAfterScheme(spec, rest, parsed);
    return parsed;
}

Parsed ParsePathURL(std::string_view spec)
{
    const auto [scheme, rest] = SplitScheme(spec);
    Parsed parsed;
    parsed.scheme = scheme;
    parsed.path = AbsentIfEmpty(rest);
    return parsed;
}

Parsed ParseMailtoURL(std::string_view spec)
{
    Parsed parsed = ParsePathURL(spec);
    const auto [recipients, query] = SplitAtFirst(spec, parsed.path, '?');
    parsed.path = AbsentIfEmpty(recipients);
    parsed.query = query;
    return parsed;
}

Parsed ParseFileURL(std::string_view spec)
{
    const auto [scheme, rest] = SplitScheme(spec);
    Parsed parsed;
    parsed.scheme = scheme;
    ParseFileAfterScheme(spec, rest, parsed);
    return parsed;
}

void ParseAfterScheme(std::string_view spec, Component afterScheme, Parsed& parsed)
{
    const Component afterSlashes = Skip(afterScheme, CountConsecutiveSlashes(spec, afterScheme));
    const auto [authority, fullPath] = SplitBefore(spec, afterSlashes, IsAuthorityTerminator);
    ParseAuthority(spec, authority, parsed);
    ParsePathInternal(spec, fullPath, parsed);
}

void ParseFileAfterScheme(std::string_view spec, Component afterScheme, Parsed& parsed)
{
    const int slashes = CountConsecutiveSlashes(spec, afterScheme);
    if (slashes == 2) {
        const auto [host, fullPath] = SplitBefore(spec, Skip(afterScheme, slashes), IsURLSlash);
        parsed.host = AbsentIfEmpty(host);
        ParsePathInternal(spec, fullPath, parsed);
    } else {
        // Any other number of slashes names a local file, whose path keeps the last of them.
        parsed.host.reset();
        ParsePathInternal(spec, Skip(afterScheme, std::max(slashes - 1, 0)), parsed);
    }
}

void ParseAuthority(std::string_view spec, Component authority, Parsed& parsed)
{
    const size_t atSign = authority.In(spec).rfind('@');
    const auto [userInfo, server] = atSign == kNotFound ? Halves{{}, authority} : SplitAround(authority, atSign);
    const auto [username, password] = SplitAtFirst(spec, userInfo, ':');
    const auto [host, port] = SplitAround(server, FindPortColon(server.In(spec)));
    parsed.username = username;
    parsed.password = password;
    parsed.host = AbsentIfEmpty(host);
    parsed.port = port;
}

void ParsePathInternal(std::string_view spec, Component fullPath, Parsed& parsed)
{
    const auto [beforeRef, ref] = SplitAtFirst(spec, fullPath, '#');
    const auto [path, query] = SplitAtFirst(spec, beforeRef, '?');
    parsed.path = AbsentIfEmpty(path);
    parsed.query = query;
    parsed.ref = ref;
}

int ParsePort(std::string_view spec, Component port)
{
    const std::string_view digits = port.In(spec);
    if (digits.empty()) return kPortUnspecified;
    const char* const end = digits.data() + digits.size();
    uint16_t number = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    return error == std::errc() && stop == end ? number : kPortInvalid;
}

Component ExtractFileName(std::string_view spec, Component path)
{
    if (!path.is_nonempty()) return {};
    const size_t semicolon = path.In(spec).rfind(';');
    const Component withoutParameter = semicolon == 0 ? path : SplitAround(path, semicolon).before;
    const Component afterSlash = SplitAround(withoutParameter, withoutParameter.In(spec).find_last_of("/\\")).after;
    return afterSlash.is_valid() ? afterSlash : withoutParameter;
}

bool ExtractQueryKeyValue(std::string_view spec, Component& query, Component& key, Component& value)
{
    if (!query.is_nonempty()) return false;
    const auto [pair, rest] = SplitAtFirst(spec, query, '&');
    const auto [name, assigned] = SplitAtFirst(spec, pair, '=');
    const Component emptyAfterPair{pair.end(), 0};
    key = name;
    value = assigned.is_valid() ? assigned : emptyAfterPair;
    query = rest.is_valid() ? rest : emptyAfterPair;
    return true;
}

}  // namespace Dash_url_parse
