// Finds where the components of a URL text begin and end. Nothing here checks or changes a character, and nothing
// fails: what is not found is absent. Positions are ints; url_util.h keeps longer texts away.
#pragma once

#include <string_view>

namespace Dash_url_parse {

// A range of some text, without the delimiters around it. Absent differs from empty: "http://h/?" has an empty query.
struct Component {
    static constexpr int kAbsent = -1;

    int begin = 0;
    int len = kAbsent;

    int end() const { return begin + len; }
    bool is_valid() const { return len != kAbsent; }
    bool is_nonempty() const { return len > 0; }
    void reset() { *this = {}; }

    // The characters of this range. All reading goes through here, so that no range reaches outside its text.
    std::string_view In(std::string_view text) const
    {
        const auto start = static_cast<size_t>(begin);
        return is_nonempty() && start < text.size() ? text.substr(start, len) : std::string_view();
    }
};

inline Component MakeRange(int begin, int end)
{
    return {begin, end - begin};
}

struct Parsed {
    enum class ComponentType { Scheme, Username, Password, Host, Port, Path, Query, Ref };

    Component scheme;
    Component username;
    Component password;
    Component host;
    Component port;
    Component path;
    Component query;
    Component ref;

    // The length of the text that these components describe.
    int Length() const;
    // Where a component starts, or would start if it is absent. Port, query and ref have a delimiter in front.
    int CountCharactersBefore(ComponentType type, bool includeDelimiter) const;
};

constexpr int kPortUnspecified = -1;
constexpr int kPortInvalid = -2;

inline bool ShouldTrimFromURL(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

inline bool IsURLSlash(char c)
{
    return c == '/' || c == '\\';
}

inline bool IsAuthorityTerminator(char c)
{
    return IsURLSlash(c) || c == '?' || c == '#' || c == ';';
}

// The text without the blanks and control characters at its ends.
Component TrimURL(std::string_view spec);
// Whatever stands before the first colon, be it a possible scheme or not.
Component ExtractScheme(std::string_view spec);
// The number of slashes that `range` begins with.
int CountConsecutiveSlashes(std::string_view spec, Component range);

// One parser for each kind of URL: with an authority, with one opaque path, mailto and file.
Parsed ParseStandardURL(std::string_view spec);
Parsed ParsePathURL(std::string_view spec);
Parsed ParseMailtoURL(std::string_view spec);
Parsed ParseFileURL(std::string_view spec);

// Each of these takes a range of `spec` apart and sets just the components that such a range can hold.
void ParseAfterScheme(std::string_view spec, Component afterScheme, Parsed& parsed);
void ParseFileAfterScheme(std::string_view spec, Component afterScheme, Parsed& parsed);
void ParseAuthority(std::string_view spec, Component authority, Parsed& parsed);
void ParsePathInternal(std::string_view spec, Component fullPath, Parsed& parsed);

// 0 to 65535, kPortUnspecified or kPortInvalid.
int ParsePort(std::string_view spec, Component port);
// The last segment of a path, without its ";" parameter.
Component ExtractFileName(std::string_view spec, Component path);
// Takes the first "key=value" off the front of `query`; false when there is none left.
bool ExtractQueryKeyValue(std::string_view spec, Component& query, Component& key, Component& value);

}  // namespace Dash_url_parse
