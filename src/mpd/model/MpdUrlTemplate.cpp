/*
 * Turns a URL pattern into a segment's URL by substituting on a copy of the pattern, one kind of
 * identifier after another. The representation id goes in as plain text. Each number is found by
 * its identifier's opening text, its width tag is parsed up to the closing dollar, and the
 * formatted value replaces the whole span.
 */
#include "mpd/model/MpdUrlTemplate.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace {

constexpr char kRepresentationId[] = "$RepresentationID$";
constexpr size_t kMaxValueLength = 19;
// Any greater width gives the same first kMaxValueLength characters.
constexpr size_t kMaxWidth = 64;
// Far more than a server accepts. Without it a long id, inserted many times, would take gigabytes.
constexpr size_t kMaxReferenceLength = 64 * 1024;

// A printf-style width tag. It is read and applied here, so that no text of the manifest is ever a format string.
struct WidthTag {
    bool hasFlag(char flag) const { return flags.find(flag) != std::string_view::npos; }

    std::string_view flags;
    size_t width = 0;
    char conversion = 'd';
};

std::string_view takeLeading(std::string_view& text, std::string_view characters)
{
    // When all of the text matches, the search gives npos and substr takes everything.
    const std::string_view taken = text.substr(0, text.find_first_not_of(characters));
    text.remove_prefix(taken.size());
    return taken;
}

// An identifier without a tag, or with anything but a width tag, gets the plain decimal one.
WidthTag parseWidthTag(std::string_view identifier)
{
    const size_t percent = identifier.find('%');
    if (percent == std::string_view::npos) return {};
    std::string_view rest = identifier.substr(percent + 1);

    WidthTag tag;
    tag.flags = takeLeading(rest, "-+ #0");
    for (char digit : takeLeading(rest, "0123456789")) {
        // Capping at each digit keeps a long width from overflowing: 999 goes 9, 64, 64.
        tag.width = std::min(tag.width * 10 + static_cast<size_t>(digit - '0'), kMaxWidth);
    }
    const std::string_view letters = takeLeading(rest, "dixXou");
    // Leftover text or a second letter discards the whole tag, flags and width included. "%05"
    // passes and keeps 'd'.
    if (!rest.empty() || letters.size() > 1) return {};
    if (!letters.empty()) tag.conversion = letters.front();
    return tag;
}

std::string digitsOf(uint64_t value, char conversion)
{
    const int base = conversion == 'x' || conversion == 'X' ? 16 : conversion == 'o' ? 8 : 10;
    // Octal is the longest case, 22 digits for 64 bits, so to_chars cannot run out of room.
    char buffer[kMaxWidth];
    std::string digits(buffer, std::to_chars(std::begin(buffer), std::end(buffer), value, base).ptr);
    if (conversion == 'X') std::transform(digits.begin(), digits.end(), digits.begin(), Dashcommon::toupper_char);
    return digits;
}

std::string prefixOf(uint64_t value, const WidthTag& tag)
{
    // Values are unsigned, so a sign is only ever the plus or the space that a flag asks for.
    if (tag.conversion == 'd' || tag.conversion == 'i') return tag.hasFlag('+') ? "+" : tag.hasFlag(' ') ? " " : "";
    if (tag.conversion == 'u' || !tag.hasFlag('#') || value == 0) return "";
    return tag.conversion == 'o' ? "0" : std::string{'0', tag.conversion};
}

std::string formatValue(uint64_t value, const WidthTag& tag)
{
    const std::string prefix = prefixOf(value, tag);
    std::string text = prefix + digitsOf(value, tag.conversion);
    // The inner min stops the unsigned subtraction from wrapping when the text is already wider
    // than the tag.
    const size_t padding = tag.width - std::min(tag.width, text.size());
    if (tag.hasFlag('-')) {
        text.append(padding, ' ');
    } else if (tag.hasFlag('0')) {
        // Zeros go between prefix and digits: 255 with "%#06x" is "0xff", then "0x00ff". A '-'
        // flag is tested first and overrides '0'.
        text.insert(prefix.size(), padding, '0');
    } else {
        text.insert(0, padding, ' ');
    }
    return text.substr(0, kMaxValueLength);
}

void replaceEvery(std::string& url, const char* opening, UrlTemplate::DataType kind, uint64_t value)
{
    for (size_t position = 0; position != std::string::npos;) {
        // The search resumes behind the inserted text, and ends once no opening or no closing
        // dollar is left.
        position = UrlTemplate::replaceFirstByFormat(url, url.find(opening, position), kind, value);
    }
}

bool isTooLong(const std::string& pattern, const std::string& representationId)
{
    uint64_t length = pattern.size();
    for (size_t at = pattern.find(kRepresentationId); at != std::string::npos;
         at = pattern.find(kRepresentationId, at + 1)) {
        // An upper estimate for the ids, since the placeholders' own length stays counted: a
        // pattern of 50 characters with two ids of 10 counts as 70.
        length += representationId.size();
    }
    return length > kMaxReferenceLength;
}

}  // namespace

std::string UrlTemplate::buildUrl(const std::string& representationId, int32_t number, uint32_t bandwidth,
                                  uint64_t time) const
{
    if (isTooLong(m_pattern, representationId)) {
        DASH_LOG("url template gives more than %zu characters", kMaxReferenceLength);
        return {};
    }
    std::string url = m_pattern;
    Dashcommon::has_replace_all(url, kRepresentationId, representationId);
    // Going through uint32_t keeps a negative number from being sign-extended to 64 bits.
    replaceEvery(url, "$Number", DataType::Integer, static_cast<uint32_t>(number));
    replaceEvery(url, "$Bandwidth", DataType::Integer, bandwidth);
    replaceEvery(url, "$Time", DataType::Time, time);
    // Must stay last, or a dollar produced here could be taken for the start of an identifier.
    Dashcommon::has_replace_all(url, "$$", "$");
    return url;
}

size_t UrlTemplate::replaceFirstByFormat(std::string& url, size_t position, DataType kind, uint64_t value)
{
    if (position == std::string::npos) return position;
    const size_t closing = url.find('$', position + 1);
    if (closing == std::string::npos) return closing;

    WidthTag tag = parseWidthTag(std::string_view(url).substr(position, closing - position));
    // Time is written in decimal without a sign whatever letter the tag has; its width and padding
    // still apply.
    if (kind == DataType::Time) tag.conversion = 'u';
    // The tag's flags point into url, so the text has to be built before url is changed.
    const std::string text = formatValue(value, tag);
    url.replace(position, closing + 1 - position, text);
    return position + text.size();
}
