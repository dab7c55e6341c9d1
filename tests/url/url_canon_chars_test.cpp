// The output buffers and the conversions that no whole URL shows.
#include "url/url_canon_chars.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

namespace Dash_url_canon {
namespace {

// Drives the output buffers, the encoding of code points and the number conversion directly, with
// inputs small enough to work out each result by hand.
TEST(CanonOutput, ScratchSpaceDoublesAndKeepsItsContent)
{
    RawCanonOutput<4> output;
    output.Append("abcd");
    output.push_back('e');
    EXPECT_EQ(output.capacity(), 8);
    // 5 + 28 characters need 33 places, one more than 32, so the doubling from 8 goes on to 64.
    output.Append(std::string(28, 'f'));
    EXPECT_EQ(output.capacity(), 64);
    EXPECT_FALSE(output.Grow(INT_MAX));
    EXPECT_EQ(output.view(), "abcde" + std::string(28, 'f'));

    // Doubling zero gets nowhere, so growth from an emptied buffer has to start from a floor.
    output.Resize(0);
    output.push_back('g');
    EXPECT_EQ(output.capacity(), 32);
    EXPECT_EQ(output.view(), "g");
}

TEST(CanonOutput, AStringIsAppendedToAndTrimmed)
{
    std::string text = "ab";
    StdStringCanonOutput output(text);
    output.Append(std::string(100, 'c'));
    output.Complete();
    EXPECT_EQ(text, "ab" + std::string(100, 'c'));
}

TEST(CanonChars, CodePointsAreEncodedInEveryLength)
{
    RawCanonOutput<64> utf8;
    // The last value is one past U+10FFFF and adds nothing to the text.
    for (char32_t codePoint : {0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x10000, 0x10FFFF, 0x110000})
        AppendUTF8EscapedValue(codePoint, utf8);
    EXPECT_EQ(utf8.view(), "%7F%C2%80%C3%A9%DF%BF%E0%A0%80%F0%90%80%80%F4%8F%BF%BF");

    RawCanonOutputW<2> utf16;
    for (char32_t codePoint : {0xE9, 0x1F600}) AppendUTF16Value(codePoint, utf16);
    EXPECT_TRUE(utf16.view() == u"\u00E9\U0001F600");
}

TEST(CanonChars, ANumberNeedsRoomForItsTerminatorAndAKnownRadix)
{
    // The five digits of 65535 and the terminator need six places.
    char text[6];
    EXPECT_EQ(_itoa_s(65535, text, 5, 10), EINVAL);
    EXPECT_EQ(_itoa_s(1, text, 6, 8), EINVAL);
    EXPECT_EQ(_itoa_s(65535, text, 6, 10), 0);
    EXPECT_STREQ(text, "65535");
}

}  // namespace
}  // namespace Dash_url_canon
