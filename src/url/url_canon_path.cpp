// The canonicalisers of all that follows a URL's authority.
#include "url/url_canon_path.h"

#include <algorithm>

namespace Dash_url_canon {
namespace {

using Dash_url_parse::IsURLSlash;

// How a path spells a character. Slashes and "%" are dealt with before the table is asked.
enum PathSpelling : uint8_t {
    kEscaped,  // the default
    kAsGiven,  // a delimiter, to which a server may give another meaning than to its escape
    kPlain,    // even if it arrives escaped
};

constexpr ByteTable kPathCharLookup = [] {
    ByteTable table;
    table.SetEach("!$&'()*+,:;=@[]", kAsGiven);
    for (std::string_view plain : {kLetters, kDigits, std::string_view("-._~")}) table.SetEach(plain, kPlain);
    return table;
}();

constexpr std::string_view kReplacementCharacterUTF8 = "\xEF\xBF\xBD";

// Takes the next character off a text that is not empty, decoding it if it is escaped.
char TakeDecoded(std::string_view& text)
{
    const std::optional<char> decoded = DecodeEscaped(text);
    const char c = decoded.value_or(text.front());
    text.remove_prefix(decoded ? kEscapeLength : 1);
    return c;
}

// The length of the dot, plain or escaped, that the text begins with; 0 if there is none.
size_t IsDot(std::string_view text)
{
    const size_t length = text.size();
    return length > 0 && TakeDecoded(text) == '.' ? length - text.size() : 0;
}

enum class Segment { Name, CurrentDirectory, ParentDirectory };

// What a segment is whose first dot is followed by `rest`.
Segment ClassifyAfterDot(std::string_view rest)
{
    if (rest.empty()) return Segment::CurrentDirectory;
    return IsDot(rest) == rest.size() ? Segment::ParentDirectory : Segment::Name;
}

Segment Classify(std::string_view segment)
{
    const size_t dot = IsDot(segment);
    return dot > 0 ? ClassifyAfterDot(segment.substr(dot)) : Segment::Name;
}

bool StartsWithTwoHexDigits(std::string_view text)
{
    for (int digit = 0; digit < 2; ++digit)
        if (text.empty() || !IsHexChar(TakeDecoded(text))) return false;
    return true;
}

bool AppendSegmentName(std::string_view name, CanonOutput& output)
{
    bool valid = true;
    while (!name.empty()) {
        const std::string_view start = name;
        const char c = TakeDecoded(name);
        const std::string_view given = start.substr(0, start.size() - name.size());
        valid &= c != '\0';

        if (kPathCharLookup[c] == kPlain) {
            output.push_back(c);
        } else if (given.size() == kEscapeLength || kPathCharLookup[c] == kAsGiven) {
            output.Append(given);
        } else if (c == '%' && !StartsWithTwoHexDigits(name)) {
            // A stray "%" stays, unless decoding what follows would make it an escape: "%%32e" is not a dot.
            output.push_back(c);
        } else {
            AppendEscapedChar(c, output);
        }
    }
    return valid;
}

bool EndsInDirectory(int pathBegin, const CanonOutput& output)
{
    return output.length() > pathBegin && output.at(output.length() - 1) == '/';
}

// The path ends in "/". The root has no parent and stays.
void RemoveLastSegment(int pathBegin, CanonOutput& output)
{
    int end = output.length() - 1;
    if (end == pathBegin) return;
    while (end > pathBegin && output.at(end - 1) != '/') --end;
    output.set_length(end);
}

void AppendConvertedQuery(std::string_view query, CharsetConverter& converter, CanonOutput& output)
{
    RawCanonOutputW<kUrlScratchLength> wide;
    RawCanonOutput<kUrlScratchLength> converted;
    ConvertUTF8ToUTF16(query, wide);
    converter.Convert(wide.view(), converted);
    for (char c : converted.view()) {
        if (IsQueryChar(c))
            output.push_back(c);
        else
            AppendEscapedChar(c, output);
    }
}

void AppendRefChar(char c, CanonOutput& output)
{
    if (!IsAscii(c)) {
        char32_t codePoint = 0;
        ReadUTFChar(c, codePoint);
        AppendUTF8Value(codePoint, output);
    } else if (!IsControlChar(c)) {
        output.push_back(c);
    } else if (c != '\0') {
        AppendEscapedChar(c, output);
    }
}

}  // namespace

bool CanonicalizePath(std::string_view spec, Component path, CanonOutput& output, Component& outPath)
{
    const std::string_view text = path.In(spec);
    const int begin = output.length();
    if (text.empty() || !IsURLSlash(text.front())) output.push_back('/');
    const bool valid = CanonicalizePartialPath(spec, path, begin, output);
    outPath = text.empty() ? Component{} : output.Since(begin);
    return valid;
}

bool CanonicalizePartialPath(std::string_view spec, Component path, int pathBegin, CanonOutput& output)
{
    bool valid = true;
    for (std::string_view rest = path.In(spec); !rest.empty();) {
        const std::string_view segment =
            rest.substr(0, std::find_if(rest.begin(), rest.end(), IsURLSlash) - rest.begin());
        const bool slashFollows = segment.size() < rest.size();
        rest.remove_prefix(segment.size() + (slashFollows ? 1 : 0));

        switch (EndsInDirectory(pathBegin, output) ? Classify(segment) : Segment::Name) {
        case Segment::Name:
            valid &= AppendSegmentName(segment, output);
            if (slashFollows) output.push_back('/');
            break;
        case Segment::CurrentDirectory:
            break;
        case Segment::ParentDirectory:
            RemoveLastSegment(pathBegin, output);
            break;
        }
    }
    return valid;
}

void CanonicalizeQuery(std::string_view spec, Component query, CharsetConverter* converter, CanonOutput& output,
                       Component& outQuery)
{
    outQuery.reset();
    if (!query.is_valid()) return;

    output.push_back('?');
    const int begin = output.length();
    const std::string_view text = query.In(spec);
    if (converter && !IsAllAscii(text))
        AppendConvertedQuery(text, *converter, output);
    else
        AppendStringOfType(text, kQueryChar, output);
    outQuery = output.Since(begin);
}

void CanonicalizeRef(std::string_view spec, Component ref, CanonOutput& output, Component& outRef)
{
    outRef.reset();
    if (!ref.is_valid()) return;

    output.push_back('#');
    const int begin = output.length();
    for (std::string_view rest = ref.In(spec); !rest.empty();) {
        // A U+FFFD from an earlier reading counts as one character, or it would triple with each further one.
        const bool isReplacement = rest.substr(0, kReplacementCharacterUTF8.size()) == kReplacementCharacterUTF8;
        AppendRefChar(rest.front(), output);
        rest.remove_prefix(isReplacement ? kReplacementCharacterUTF8.size() : 1);
    }
    outRef = output.Since(begin);
}

}  // namespace Dash_url_canon
