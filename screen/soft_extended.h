#pragma once
#include <compare>
#include <cstdint>

// A real with a 64-bit integer mantissa, rounded to nearest, ties to even, after every
// operation: the x87's extended arithmetic on CPUs that have no x87. Its exponent has a
// wider range than the x87's, which no expression of the programs comes near; conversion
// to float rounds once, to subnormals and to infinity as the x87's does. The sign and
// payload of a NaN are not kept.
struct soft_extended {
    enum class kind : uint8_t { zero, finite, infinite, nan };
    kind k = kind::zero;
    bool negative = false;
    int32_t exponent = 0;  // value = mantissa * 2^exponent
    uint64_t mantissa = 0;  // top bit set when finite

    soft_extended() = default;
    soft_extended(float v);  // exact
    soft_extended(double v);  // exact
    soft_extended(int v);  // exact
    explicit operator float() const;  // rounded once to nearest, ties to even
    explicit operator int64_t() const;  // toward zero; for magnitudes below 2^63
};

soft_extended operator+(const soft_extended& a, const soft_extended& b);
soft_extended operator-(const soft_extended& a, const soft_extended& b);
soft_extended operator*(const soft_extended& a, const soft_extended& b);
soft_extended operator/(const soft_extended& a, const soft_extended& b);
soft_extended operator-(const soft_extended& a);
bool operator==(const soft_extended& a, const soft_extended& b);
std::partial_ordering operator<=>(const soft_extended& a, const soft_extended& b);
bool isfinite(const soft_extended& v);
