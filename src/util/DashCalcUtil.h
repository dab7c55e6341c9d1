// Arithmetic that is safe on any value a server may send: results saturate, and nothing traps.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Dashcommon {

// An integer or floating-point value as the nearest integer of type To. Fractions are cut off and NaN gives 0.
template <typename To, typename From>
constexpr To SaturateCast(From value)
{
    constexpr To kMin = std::numeric_limits<To>::min();
    constexpr To kMax = std::numeric_limits<To>::max();
    if constexpr (std::is_floating_point_v<From>) {
        if (value != value) return 0;
        if (value <= static_cast<From>(kMin)) return kMin;
        if (value >= static_cast<From>(kMax)) return kMax;
        return static_cast<To>(value);
    } else {
        To result = 0;
        if (__builtin_add_overflow(value, 0, &result)) return value > 0 ? kMax : kMin;
        return result;
    }
}

constexpr int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

constexpr int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

constexpr int64_t SaturatingMul(int64_t a, int64_t b)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) == (b < 0) ? INT64_MAX : INT64_MIN;
    return product;
}

// Truncates; a divisor of 0 gives 0.
constexpr int64_t SaturatingDiv(int64_t a, int64_t b)
{
    if (b == 0) return 0;
    return b == -1 ? SaturatingSub(0, a) : a / b;
}

enum class Rounding { TowardZero, Nearest, AwayFromZero };

// value * multiplier / divisor, exact however large the product is. A divisor of 0 gives 0.
int64_t Rescale(int64_t value, int64_t multiplier, int64_t divisor, Rounding rounding = Rounding::TowardZero);
uint64_t RescaleUnsigned(uint64_t value, uint64_t multiplier, uint64_t divisor,
                         Rounding rounding = Rounding::TowardZero);

// (a + b - 1) / b, which is the ceiling of a / b for a >= 0. A divisor of 0 or below gives 0.
int64_t ceilDivide(int64_t a, int64_t b);

// value * multiplier / timescale: exact when one of the two factors divides the other, else through floating point
// and truncated, which can be one below Rescale. A multiplier or timescale of 0 gives 0.
int64_t scaleLargeTimestamp(int64_t value, int64_t multiplier, int64_t timescale);

// The tolerance is in units of the last place of the smaller value, so two zeros are not equal.
bool has_doubleEqual(double a, double b, double tolerance);

}  // namespace Dashcommon
