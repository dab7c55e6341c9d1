/*
 * Exercises the integer helpers at the points where plain arithmetic would overflow, trap or lose
 * digits. Results beyond the range must stop at the nearer limit, and a division by zero must give
 * 0. Rescaling is checked with fixed rows for each rounding mode and with random factors that must
 * cancel out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "util/DashCalcUtil.h"

namespace {

using namespace Dashcommon;

TEST(Saturation, StopsAtTheNearerLimit)
{
    EXPECT_EQ(SaturatingAdd(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(SaturatingSub(0, INT64_MIN), INT64_MAX);
    EXPECT_EQ(SaturatingMul(INT64_MAX, -2), INT64_MIN);
    // The true result is one more than INT64_MAX.
    EXPECT_EQ(SaturatingMul(INT64_MIN, -1), INT64_MAX);
    EXPECT_EQ(SaturatingDiv(INT64_MIN, -1), INT64_MAX);
    EXPECT_EQ(SaturatingDiv(7, 0), 0);

    EXPECT_EQ(SaturateCast<uint32_t>(int64_t{-1}), 0u);
    EXPECT_EQ(SaturateCast<int64_t>(UINT64_MAX), INT64_MAX);
    // As a double this is 2^63, one above INT64_MAX, which a double cannot hold exactly.
    EXPECT_EQ(SaturateCast<int64_t>(0x1p63), INT64_MAX);
    EXPECT_EQ(SaturateCast<int32_t>(-HUGE_VAL), INT32_MIN);
    EXPECT_EQ(SaturateCast<int32_t>(std::nan("")), 0);
    EXPECT_EQ(SaturateCast<int32_t>(-2.9), -2);
}

TEST(Rescale, IsExactAndRoundsAsAsked)
{
    // The product in the first row needs more than 64 bits. Its quotient ends in 11111.11, so only
    // AwayFromZero goes up to 11112. The second row is a tie, 2.5, which Nearest takes to 3.
    const struct {
        int64_t value, multiplier, divisor, towardZero, nearest, awayFromZero;
    } cases[] = {
        {149073696000001, 1000000000, 90000, 1656374400000011111, 1656374400000011111, 1656374400000011112},
        {5, 1, 2, 2, 3, 3},
        {-5, 1, 3, -1, -2, -2},
        {-6, -1, -3, -2, -2, -2},
        {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX},
        {INT64_MAX, 3, 2, INT64_MAX, INT64_MAX, INT64_MAX},
        {INT64_MIN, INT64_MAX, 1, INT64_MIN, INT64_MIN, INT64_MIN},
        {5, 5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Rescale(c.value, c.multiplier, c.divisor), c.towardZero);
        EXPECT_EQ(Rescale(c.value, c.multiplier, c.divisor, Rounding::Nearest), c.nearest);
        EXPECT_EQ(Rescale(c.value, c.multiplier, c.divisor, Rounding::AwayFromZero), c.awayFromZero);
    }
}

TEST(Rescale, UndoesAMultiplicationOfAnyWidth)
{
    std::mt19937_64 random(1);
    for (int i = 0; i < 4096; ++i) {
        // The shifts bind before the "or". Over 4096 steps each pair of shifts from 0 to 63 occurs
        // once, and the lowest bit keeps the factor from being 0.
        const uint64_t value = random() >> i % 64, factor = random() >> i / 64 | 1;
        ASSERT_EQ(RescaleUnsigned(value, factor, factor, Rounding::AwayFromZero), value) << factor;
    }
}

TEST(ScaleLargeTimestamp, NeverTraps)
{
    EXPECT_EQ(scaleLargeTimestamp(90000, 1000000, 90000), 1000000);
    // This is 2^53 + 1, which a calculation in double would round.
    EXPECT_EQ(scaleLargeTimestamp(9007199254740993, 1000000, 1000), 9007199254740993000);
    // 39 * 1000000 / 10000000 is 3.9, and the fraction is dropped.
    EXPECT_EQ(scaleLargeTimestamp(39, 1000000, 10000000), 3);
    EXPECT_EQ(scaleLargeTimestamp(INT64_MAX, 1000000, 1000), INT64_MAX);
    EXPECT_EQ(scaleLargeTimestamp(INT64_MIN, 1000000, 90000), INT64_MIN);
    EXPECT_EQ(scaleLargeTimestamp(5, 1000000, 0), 0);
    EXPECT_EQ(scaleLargeTimestamp(5, 0, 1000), 0);
}

TEST(CeilDivide, NeverTraps)
{
    EXPECT_EQ(ceilDivide(10, 3), 4);
    EXPECT_EQ(ceilDivide(9, 3), 3);
    EXPECT_EQ(ceilDivide(0, 3), 0);
    // Adding divisor - 1 before dividing would overflow here.
    EXPECT_EQ(ceilDivide(INT64_MAX, INT64_MAX), 1);
    EXPECT_EQ(ceilDivide(9, 0), 0);
}

}  // namespace
