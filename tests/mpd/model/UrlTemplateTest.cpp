/*
 * Expands URL patterns with fixed values and compares the whole result, covering escapes,
 * printf-like formats and hostile lengths.
 */
#include <gtest/gtest.h>

#include "mpd/model/MpdUrlTemplate.h"

namespace {

// The bandwidth exceeds a signed 32-bit integer and the time exceeds 32 bits, so a narrowing
// conversion would show.
std::string Build(const std::string& pattern, const std::string& id = "hd")
{
    UrlTemplate urlTemplate;
    urlTemplate.setStringPattern(pattern);
    return urlTemplate.buildUrl(id, 255, 3000000000u, 90000000000);
}

TEST(UrlTemplate, FillsIdentifiers)
{
    // Unsupported formats fall back to the plain number. Overlong output is cut at its end: width
    // 20 loses the last digit of 255.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.mp4", "plain.mp4"},
        {"$RepresentationID$/$Bandwidth$/$Number$-$Time$", "hd/3000000000/255-90000000000"},
        {"$Number$/$Number%05d$/$Time$$Time$", "255/00255/9000000000090000000000"},
        {"a$$b$$$$", "a$b$$"},
        {"$Number%05$ $Number%x$ $Number%04X$ $Number%#06x$ $Number%o$", "00255 ff 00FF 0x00ff 377"},
        {"[$Number%5d$][$Number%-5d$][$Number%+05d$]", "[  255][255  ][+0255]"},
        {"$Time%013d$ $Time%x$", "0090000000000 90000000000"},
        {"$Number%020d$", "0000000000000000025"},
        {"$Number%099999999999999999999d$", "0000000000000000000"},
        {"$Number%s$ $Number%n$ $Number%.5d$ $Number%05ld$ $Number%d%d$ $Time%*d$", "255 255 255 255 255 90000000000"},
        {"open-$Number", "open-$Number"},
    };
    for (const auto& [pattern, expected] : cases) EXPECT_EQ(Build(pattern), expected) << pattern;
}

TEST(UrlTemplate, AnIdCannotBlowTheReferenceUp)
{
    // Inserted text is not scanned again for identifiers.
    EXPECT_EQ(Build("$RepresentationID$", "<$RepresentationID$>"), "<$RepresentationID$>");

    std::string pattern;
    for (int i = 0; i < 3000; ++i) pattern += "$RepresentationID$";
    // 3000 ids of 900000 characters would need 2.7 billion; the answer is empty instead.
    EXPECT_EQ(Build(pattern, std::string(900000, 'x')), "");
}

}  // namespace
