/*
 * Scales 64-bit numbers by a fraction through a 128-bit product, so that the multiplication cannot
 * overflow before the division. Rescale takes off the signs, lets RescaleUnsigned multiply, divide
 * and round, then restores the sign; results that do not fit are held at the limit.
 * scaleLargeTimestamp takes shorter ways for positive factors.
 */
#include "util/DashCalcUtil.h"

#include <algorithm>
#include <cmath>

namespace Dashcommon {
namespace {

// A 32-bit compiler has no 128-bit integer.
struct Wide {
    uint64_t high;
    uint64_t low;
};

struct Division {
    uint64_t quotient;
    uint64_t remainder;
};

Wide Multiply(uint64_t a, uint64_t b)
{
    const uint64_t aLow = a & UINT32_MAX, aHigh = a >> 32;
    const uint64_t bLow = b & UINT32_MAX, bHigh = b >> 32;
    // Neither this sum nor the next can overflow: (2^32 - 1)^2 + (2^32 - 1) is still below 2^64.
    const uint64_t middle = aHigh * bLow + (aLow * bLow >> 32);
    const uint64_t carried = aLow * bHigh + (middle & UINT32_MAX);
    return {aHigh * bHigh + (middle >> 32) + (carried >> 32), a * b};
}

// Long division. The quotient must fit 64 bits, that is dividend.high < divisor.
Division Divide(Wide dividend, uint64_t divisor)
{
    if (dividend.high == 0) return {dividend.low / divisor, dividend.low % divisor};

    Division result{0, dividend.high};
    for (int bit = 63; bit >= 0; --bit) {
        // With a divisor above 2^63 the shift can push out the top bit. The remainder then surely
        // exceeds the divisor, and the wrapping subtraction still gives the right result.
        const bool carry = result.remainder >> 63;
        result.remainder = result.remainder << 1 | (dividend.low >> bit & 1);
        result.quotient <<= 1;
        if (carry || result.remainder >= divisor) {
            result.remainder -= divisor;
            result.quotient |= 1;
        }
    }
    return result;
}

uint64_t Magnitude(int64_t value)
{
    // Negating as unsigned also works for INT64_MIN, whose magnitude 2^63 has no int64_t.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

uint64_t RescaleUnsigned(uint64_t value, uint64_t multiplier, uint64_t divisor, Rounding rounding)
{
    if (divisor == 0) return 0;
    const Wide product = Multiply(value, multiplier);
    // The quotient would need more than 64 bits, which Divide cannot deliver.
    if (product.high >= divisor) return UINT64_MAX;

    const auto [quotient, remainder] = Divide(product, divisor);
    // Tests 2 * remainder >= divisor without overflow. For 7 / 2 the remainder 1 >= 2 - 1, so
    // Nearest gives 4.
    const bool roundUp = (rounding == Rounding::Nearest && remainder >= divisor - remainder) ||
                         (rounding == Rounding::AwayFromZero && remainder > 0);
    return roundUp && quotient < UINT64_MAX ? quotient + 1 : quotient;
}

int64_t Rescale(int64_t value, int64_t multiplier, int64_t divisor, Rounding rounding)
{
    const uint64_t magnitude = RescaleUnsigned(Magnitude(value), Magnitude(multiplier), Magnitude(divisor), rounding);
    const bool negative = (value < 0) ^ (multiplier < 0) ^ (divisor < 0);
    if (magnitude > INT64_MAX) return negative ? INT64_MIN : INT64_MAX;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

int64_t ceilDivide(int64_t a, int64_t b)
{
    if (b <= 0) return 0;
    // Each branch avoids overflow near the limits: 7 / 2 gives 6 / 2 + 1 = 4, and -7 / 2 gives -6
    // / 2 = -3.
    return a > 0 ? (a - 1) / b + 1 : (a + (b - 1)) / b;
}

int64_t scaleLargeTimestamp(int64_t value, int64_t multiplier, int64_t timescale)
{
    if (multiplier <= 0 || timescale <= 0) return Rescale(value, multiplier, timescale);
    // From 90000 to 1000 this is a plain division by 90, cut towards zero.
    if (timescale % multiplier == 0) return value / (timescale / multiplier);
    if (multiplier % timescale == 0) return SaturatingMul(value, multiplier / timescale);

    const double factor = static_cast<double>(multiplier) / static_cast<double>(timescale);
    return SaturateCast<int64_t>(static_cast<double>(value) * factor);
}

bool has_doubleEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) < std::numeric_limits<double>::epsilon() * std::fabs(std::min(a, b)) * tolerance;
}

}  // namespace Dashcommon
