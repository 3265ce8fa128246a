#include "screen/soft_extended.h"

#include <bit>
#include <cmath>
#include <limits>

#include "screen/bits.h"

namespace {

__extension__ typedef unsigned __int128 wide;  // GCC and Clang on 64-bit CPUs
using kind = soft_extended::kind;

soft_extended special(kind k, bool negative = false) {
    soft_extended v;
    v.k = k;
    v.negative = negative;
    return v;
}

int top_bit(wide m) {
    const uint64_t high = uint64_t(m >> 64);
    return high ? 127 - std::countl_zero(high) : 63 - std::countl_zero(uint64_t(m));
}

// (m + f) * 2^exponent rounded to 64 bits, to nearest, ties to even, where f is 0 when
// !sticky and lies strictly between 0 and 1 otherwise. m > 0; with sticky set m must
// have at least 66 bits, so that f lies below the rounding position's half.
soft_extended rounded(bool negative, wide m, int exponent, bool sticky) {
    soft_extended v;
    v.k = kind::finite;
    v.negative = negative;
    const int top = top_bit(m);
    if (top <= 63) {
        v.mantissa = uint64_t(m) << (63 - top);
        v.exponent = exponent - (63 - top);
        return v;
    }
    const int shift = top - 63;
    uint64_t kept = uint64_t(m >> shift);
    const wide dropped = m & ((wide(1) << shift) - 1), half = wide(1) << (shift - 1);
    if (dropped > half || (dropped == half && (sticky || (kept & 1)))) ++kept;
    v.exponent = exponent + shift;
    if (kept == 0) {  // carried out of the top bit
        kept = uint64_t(1) << 63;
        ++v.exponent;
    }
    v.mantissa = kept;
    return v;
}

// |a| + |b| or |a| - |b| of finite non-zero values, with the sign of the result given.
soft_extended add_magnitudes(const soft_extended& a, const soft_extended& b, bool subtract) {
    const bool a_larger = a.exponent > b.exponent || (a.exponent == b.exponent && a.mantissa >= b.mantissa);
    const soft_extended& big = a_larger ? a : b;
    const soft_extended& small = a_larger ? b : a;
    const bool negative = subtract ? (a_larger ? a.negative : !a.negative) : a.negative;
    // big's mantissa at bits 125..62 of m, small's aligned below it; what falls off the
    // bottom leaves 62 bits of margin below big's last bit, and a sticky flag.
    const int gap = big.exponent - small.exponent;
    const wide m_big = wide(big.mantissa) << 62;
    wide m_small = 0;
    bool sticky = false;
    if (gap <= 62) {
        m_small = wide(small.mantissa) << (62 - gap);
    } else if (gap - 62 < 64) {
        m_small = small.mantissa >> (gap - 62);
        sticky = (small.mantissa & ((uint64_t(1) << (gap - 62)) - 1)) != 0;
    } else {
        sticky = true;
    }
    if (!subtract) return rounded(negative, m_big + m_small, big.exponent - 62, sticky);
    if (sticky) return rounded(negative, m_big - m_small - 1, big.exponent - 62, true);
    const wide m = m_big - m_small;
    if (m == 0) return soft_extended();  // x - x is +0
    return rounded(negative, m, big.exponent - 62, false);
}

}  // namespace

soft_extended::soft_extended(float v) : soft_extended(double(v)) {}

soft_extended::soft_extended(double v) {
    const uint64_t bits = selfsim::bit_cast<uint64_t>(v), fraction = bits & ((uint64_t(1) << 52) - 1);
    const int biased = int(bits >> 52) & 0x7ff;
    negative = bits >> 63;
    if (biased == 0x7ff) {
        k = fraction ? kind::nan : kind::infinite;
    } else if (biased != 0 || fraction != 0) {
        const uint64_t m = biased ? fraction | uint64_t(1) << 52 : fraction;  // times 2^-1074 or more
        const int shift = std::countl_zero(m);
        k = kind::finite;
        mantissa = m << shift;
        exponent = (biased ? biased - 1075 : -1074) - shift;
    }
}

soft_extended::soft_extended(int v) {
    negative = v < 0;
    if (v != 0) {
        const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(int64_t(v)) : uint64_t(v);
        const int shift = std::countl_zero(magnitude);
        k = kind::finite;
        mantissa = magnitude << shift;
        exponent = -shift;
    }
}

soft_extended::operator float() const {
    const uint32_t sign = negative ? uint32_t(1) << 31 : 0, infinity = 0x7f800000;
    if (k == kind::nan) return std::numeric_limits<float>::quiet_NaN();
    if (k == kind::infinite) return selfsim::bit_cast<float>(sign | infinity);
    if (k == kind::zero) return selfsim::bit_cast<float>(sign);
    // Keep 24 bits, or fewer where the float is subnormal (its last bit is 2^-149).
    const int top = exponent + 63;
    const int shift = top >= -126 ? 40 : -149 - exponent;
    if (shift > 64) return selfsim::bit_cast<float>(sign);  // below half the least subnormal
    const wide m = mantissa;
    uint32_t kept = uint32_t(m >> shift);
    const wide dropped = m & ((wide(1) << shift) - 1), half = wide(1) << (shift - 1);
    if (dropped > half || (dropped == half && (kept & 1))) ++kept;
    // A subnormal's bits are its multiple of 2^-149; a normal's exponent field is added to
    // kept's leading bit, so that a carry to 2^24 moves into the exponent, and to infinity.
    if (shift > 40) return selfsim::bit_cast<float>(sign | kept);
    if (top + 127 >= 255) return selfsim::bit_cast<float>(sign | infinity);
    return selfsim::bit_cast<float>(sign | ((uint32_t(top + 127) << 23) + kept - (uint32_t(1) << 23)));
}

soft_extended::operator int64_t() const {
    if (k != kind::finite || exponent <= -64) return 0;
    const uint64_t magnitude = exponent >= 0 ? mantissa << exponent : mantissa >> -exponent;
    return negative ? -int64_t(magnitude) : int64_t(magnitude);
}

soft_extended operator+(const soft_extended& a, const soft_extended& b) {
    if (a.k == kind::nan || b.k == kind::nan) return special(kind::nan);
    if (a.k == kind::infinite || b.k == kind::infinite) {
        if (a.k == kind::infinite && b.k == kind::infinite && a.negative != b.negative) return special(kind::nan);
        return a.k == kind::infinite ? a : b;
    }
    if (a.k == kind::zero) return b.k == kind::zero ? special(kind::zero, a.negative && b.negative) : b;
    if (b.k == kind::zero) return a;
    return add_magnitudes(a, b, a.negative != b.negative);
}

soft_extended operator-(const soft_extended& a) {
    soft_extended v = a;
    v.negative = !v.negative;
    return v;
}

soft_extended operator-(const soft_extended& a, const soft_extended& b) { return a + -b; }

soft_extended operator*(const soft_extended& a, const soft_extended& b) {
    const bool negative = a.negative != b.negative;
    if (a.k == kind::nan || b.k == kind::nan) return special(kind::nan);
    if (a.k == kind::infinite || b.k == kind::infinite)
        return a.k == kind::zero || b.k == kind::zero ? special(kind::nan) : special(kind::infinite, negative);
    if (a.k == kind::zero || b.k == kind::zero) return special(kind::zero, negative);
    return rounded(negative, wide(a.mantissa) * b.mantissa, a.exponent + b.exponent, false);
}

soft_extended operator/(const soft_extended& a, const soft_extended& b) {
    const bool negative = a.negative != b.negative;
    if (a.k == kind::nan || b.k == kind::nan) return special(kind::nan);
    if (a.k == kind::infinite) return b.k == kind::infinite ? special(kind::nan) : special(kind::infinite, negative);
    if (b.k == kind::infinite) return special(kind::zero, negative);
    if (b.k == kind::zero) return a.k == kind::zero ? special(kind::nan) : special(kind::infinite, negative);
    if (a.k == kind::zero) return special(kind::zero, negative);
    // A quotient of exactly 64 bits, then rounded by its remainder.
    const int shift = a.mantissa >= b.mantissa ? 63 : 64;
    const wide dividend = wide(a.mantissa) << shift;
    uint64_t q = uint64_t(dividend / b.mantissa);
    const wide twice_remainder = (dividend % b.mantissa) * 2;
    if (twice_remainder > b.mantissa || (twice_remainder == b.mantissa && (q & 1))) ++q;
    soft_extended v;
    v.k = kind::finite;
    v.negative = negative;
    v.exponent = a.exponent - b.exponent - shift;
    if (q == 0) {  // carried out of the top bit
        q = uint64_t(1) << 63;
        ++v.exponent;
    }
    v.mantissa = q;
    return v;
}

std::partial_ordering operator<=>(const soft_extended& a, const soft_extended& b) {
    if (a.k == kind::nan || b.k == kind::nan) return std::partial_ordering::unordered;
    const auto sign = [](const soft_extended& v) { return v.k == kind::zero ? 0 : v.negative ? -1 : 1; };
    if (sign(a) != sign(b) || sign(a) == 0) return sign(a) <=> sign(b);
    // The same sign, neither zero: infinity beyond every finite value, and a normalised
    // mantissa makes the exponent order the binades.
    std::strong_ordering magnitude = std::strong_ordering::equal;
    if (a.k != b.k)
        magnitude = a.k == kind::infinite ? std::strong_ordering::greater : std::strong_ordering::less;
    else if (a.k == kind::finite)
        magnitude = a.exponent != b.exponent ? a.exponent <=> b.exponent : a.mantissa <=> b.mantissa;
    return sign(a) > 0 ? magnitude : 0 <=> magnitude;
}

bool operator==(const soft_extended& a, const soft_extended& b) { return (a <=> b) == 0; }

bool isfinite(const soft_extended& v) { return v.k == kind::zero || v.k == kind::finite; }
