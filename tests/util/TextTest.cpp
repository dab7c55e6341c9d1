#include <gtest/gtest.h>

#include <clocale>

#include "support/Platform.h"
#include "util/DashDatetime.h"
#include "util/DashDrmUtil.h"
#include "util/DashPlatform.h"
#include "util/DashStrutil.h"

namespace {

using namespace Dashcommon;
using namespace std::string_literals;

TEST(NumberText, IsCheckedThenReadUpToItsFirstGap)
{
    const struct {
        const char* text;
        int32_t asInt;
        int64_t asInt64;
        double asDouble;
    } cases[] = {
        {" 12 ", 12, 12, 12},
        {"1 2", 1, 1, 1},
        {"+7", 7, 7, 7},
        {"-1", -1, -1, -1},
        {"1.5", 0, 0, 1.5},
        {"3000000000", INT32_MAX, 3000000000, 3e9},
        {"100000000000000000000", INT32_MAX, INT64_MAX, 1e20},
        {"-100000000000000000000", INT32_MIN, INT64_MIN, -1e20},
        {"1.2.3", 0, 0, 0},
        {"12a", 0, 0, 0},
        {"1-", 0, 0, 0},
        {"+-1", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convNotEmptyDigitStringToInt(c.text), c.asInt);
        EXPECT_EQ(convNotEmptyDigitStringToUInt(c.text), static_cast<uint32_t>(c.asInt));
        EXPECT_EQ(convNotEmptyDigitStringToUl64(c.text), static_cast<uint64_t>(c.asInt64));
        EXPECT_EQ(convNotEmptyDigitStringToDouble(c.text), c.asDouble);
    }
    EXPECT_TRUE(isDigitString(" "));
    EXPECT_FALSE(isDigitString(""));
}

TEST(NumberText, Hexadecimal)
{
    EXPECT_EQ(convNotEmptyDigitStringToUInt2("1F"), 31u);
    EXPECT_EQ(convNotEmptyDigitStringToUInt2("1f"), 0u);
    EXPECT_EQ(OxChangeToInt("a-F"), 0xA0F);
    EXPECT_EQ(OxChangeToInt("FFFFFFFFFFFFFFFFFF"), INT32_MAX);
}

TEST(NumberText, IgnoresAHostLocaleWithADecimalComma)
{
    // A machine need not have such a locale, so make one. localedef fails for the categories left out, but writes it.
    const testsupport::TempDir folder;
    testsupport::WriteFile(folder / "source",
                           "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    testsupport::RunCommand("cd " + folder.Path() + " && (localedef -c -i ./source ./comma 2>&1 || true)");
    setenv("LOCPATH", folder.Path().c_str(), 1);
    const bool isSet = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    unsetenv("LOCPATH");
    if (!isSet) GTEST_SKIP() << "localedef cannot make a locale here";

    EXPECT_EQ(std::atof("1.5"), 1.0);
    EXPECT_EQ(convNotEmptyDigitStringToDouble("1.5"), 1.5);
    EXPECT_EQ(has_parseIsoTimeDurationString("PT1.5S"), 1500);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Text, OnlyLettersHaveACase)
{
    EXPECT_TRUE(has_iequal("Urn:Z", "uRN:z"));
    EXPECT_FALSE(has_iequal("{", "["));
    EXPECT_FALSE(has_iequal("ab", "abc"));
    EXPECT_TRUE(convNotEmptyStringToBool("TRUEly"));
    EXPECT_FALSE(convNotEmptyStringToBool("tru"));

    EXPECT_EQ(has_strncasecmp("ABx", "aby", 2), 0);
    EXPECT_EQ(has_strncasecmp("ABX", "aby", 3), -1);
    EXPECT_EQ(has_strncasecmp("abC", "AB", 9), 'C');
    EXPECT_EQ(has_strncasecmp(nullptr, "a", 1), 0);
    EXPECT_EQ(stringCompare("ab", "ab"), 0);
    EXPECT_EQ(stringCompare("a\xFF", "a"), -1);
}

TEST(Text, ReplacementNeverLooksAtWhatItInserted)
{
    std::string text = "$$$$";
    EXPECT_EQ(has_replace_all(text, "$$", "$"), "$$");
    EXPECT_EQ(has_replace_all(text, "$", "a$b"), "a$ba$b");
    EXPECT_EQ(has_replace_all(text, "x", "y"), "a$ba$b");
    EXPECT_EQ(has_replace_first(text, "$b", ""), "aa$b");
    EXPECT_EQ(has_replace_first(text, "x", "y"), "aa$b");
}

TEST(ByteRange, IsBuiltAndRead)
{
    EXPECT_EQ(buildRangeStringWithStartAndSize(0, 1000), "0-999");
    EXPECT_EQ(buildRangeStringWithStartAndSize(9, INT64_MAX), "9-9223372036854775807");
    EXPECT_EQ(buildRangeStringWithStartAndEnd(500, -1), "500-");
    EXPECT_EQ(buildRangeStringWithStartAndEnd(-1, 10), "");

    const testsupport::LogCapture log;
    const std::tuple<const char*, int64_t, int64_t> cases[] = {
        {"5000000000-5000000001", 5000000000, 5000000001}, {"100-", 100, -1}, {"-200", 0, 200}, {"100", 0, -1}};
    for (const auto& [text, expectedStart, expectedEnd] : cases) {
        int64_t start = 7, end = 7;
        getRangePosFromString(text, &start, &end, "-");
        EXPECT_EQ(std::pair(start, end), std::pair(expectedStart, expectedEnd)) << text;
    }
    EXPECT_EQ(log.Count("no hyphen symbol in the range string"), 1u);
}

TEST(BoundedCopy, StopsAtTheEndOfTheDestination)
{
    char text[] = "......";
    has_memcpy_s(text, 4, "abcdef", 6);
    EXPECT_STREQ(text, "abcd..");
    has_strncpy_s(text, 2, "uvwxyz", 6);
    EXPECT_STREQ(text, "uvcd..");
    EXPECT_EQ(has_sprintf_s(text, 3, "%d", 12345), 5);
    EXPECT_STREQ(text, "12");
}

TEST(Base64, Decodes)
{
    const std::pair<const char*, std::string> cases[] = {{"TWFuTWE=", "ManMa"},
                                                         {"TQ==", "M"},
                                                         {"AP/+", "\0\xFF\xFE"s},
                                                         {"TQ=u", "M\0."s},
                                                         {"-\xFF"
                                                          "AB",
                                                          "\0\0\1"s},
                                                         {"====", ""},
                                                         {"TWFuT", ""},
                                                         {"TWFu\nTWFu", ""},
                                                         {"", ""}};
    for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64Decode(text), bytes) << text;
}

TEST(BoxHeader, IsPatchedBigEndian)
{
    unsigned char header[9] = {};
    updataBoxSize(header, 0x31323334);
    updateBoxType(header, 0x75756964);
    EXPECT_STREQ(reinterpret_cast<const char*>(header), "1234uuid");
}

}  // namespace
