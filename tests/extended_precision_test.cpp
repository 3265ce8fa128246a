// The arithmetic in doubles and in software against the x87 itself: each hot expression's double path
// and its recheck, and the software type of the slow path, operation by operation, on
// random operands aimed at rounding ties, at the last bits of 64-bit and float
// rounding, at subnormals and at overflow. Plain loops, so that 10^7 sets take seconds.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "screen/extended_precision.h"
#include "screen/soft_extended.h"

namespace {

#ifdef SELFSIM_SANITIZED
constexpr int sets = 1000000;  // the sanitizers' checks make each set some 20 times slower
#else
constexpr int sets = 10000000;
#endif

using x87 = long double;
static_assert(LDBL_MANT_DIG == 64, "the reference is the x87's long double");

// The same float, or both NaN: a NaN's sign and payload are not part of the arithmetic.
bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (a != a && b != b); }

bool same(x87 a, x87 b) { return (a == b && std::signbit(a) == std::signbit(b)) || (a != a && b != b); }

x87 value_of(const soft_extended& v) {
    switch (v.k) {
    case soft_extended::kind::zero:
        return v.negative ? -0.0L : 0.0L;
    case soft_extended::kind::infinite:
        return v.negative ? -HUGE_VALL : HUGE_VALL;
    case soft_extended::kind::nan:
        return NAN;
    default:
        return (v.negative ? -1 : 1) * std::ldexp(x87(v.mantissa), v.exponent);
    }
}

soft_extended soft_of(x87 v) {
    soft_extended s;
    s.negative = std::signbit(v);
    if (v != v) {
        s.k = soft_extended::kind::nan;
    } else if (std::isinf(v)) {
        s.k = soft_extended::kind::infinite;
    } else if (v != 0) {
        int e;
        const x87 fraction = std::frexp(std::fabs(v), &e);
        s.k = soft_extended::kind::finite;
        s.mantissa = uint64_t(std::ldexp(fraction, 64));
        s.exponent = e - 64;
    }
    return s;
}

// Operands that make rounding hard: short or long runs of bits, powers of two and their
// neighbours, values half a unit off a float, all in a few clusters of exponents that a
// set shares (so that sums carry and cancel), with now and then a subnormal, a value near
// the float's largest, a zero, an infinity or a NaN.
class operands {
public:
    explicit operands(uint64_t seed) : state_(seed) {}

    // splitmix64: fast enough that the drawing of operands costs less than the checks
    uint64_t bits() {
        uint64_t z = state_ += 0x9e3779b97f4a7c15;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    int pick(int least, int most) { return least + int(((bits() >> 32) * uint64_t(most - least + 1)) >> 32); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // A new cluster of exponents for the next set.
    void new_set() {
        const int where = pick(0, 39);  // few subnormals: each takes the x87 a hundred cycles
        base_ = where == 0 ? pick(-155, -120) : where == 1 ? pick(110, 128) : pick(-30, 30);
        spread_ = chance(70) ? pick(0, 4) : pick(0, 70);
    }

    // A mantissa of 1 to `digits` significant bits, in [1, 2), as an integer over 2^63.
    uint64_t mantissa(int digits) {
        uint64_t m;
        switch (pick(0, 4)) {
        case 0:
            m = 0;
            break;  // a power of two
        case 1:
            m = ~uint64_t(0);
            break;  // all ones
        case 2:
            m = bits() >> pick(0, 63) << pick(0, 63);
            break;  // a run of random bits
        default:
            m = bits();
        }
        m = (m >> 1) | (uint64_t(1) << 63);
        const int dropped = 64 - pick(1, digits);
        return dropped >= 64 ? uint64_t(1) << 63 : (m >> dropped << dropped) | (uint64_t(1) << 63);
    }

    float real() {
        const int what = pick(0, 199);
        if (what == 0) return chance(50) ? 0.0f : -0.0f;
        if (what == 1) return chance(50) ? INFINITY : -INFINITY;
        if (what == 2) return NAN;
        if (what == 3) return std::bit_cast<float>(uint32_t(bits()));  // any float at all
        const float sign = chance(50) ? -1.0f : 1.0f;
        if (what == 4) return sign * std::nextafter(FLT_MAX, float(pick(0, 1) ? 0 : INFINITY));
        const int exponent = base_ + pick(-spread_, spread_);
        return sign * std::ldexp(float(mantissa(24) >> 40), exponent - 23);
    }

    // A real of 64-bit mantissa, for the software type's own operations.
    x87 wide() {
        const int what = pick(0, 99);
        if (what == 0) return real();  // zeros, infinities, NaN and floats
        const x87 sign = chance(50) ? -1 : 1;
        return sign * std::ldexp(x87(mantissa(64)), base_ + pick(-spread_, spread_) - 63);
    }

    // A float f with `near` lying half a unit in the last place above or below it, or
    // right on f, and a small offset from there: the real an aimed set is to come near.
    float aim(x87& near) {
        float f;
        do f = real();
        while (!std::isfinite(f));
        const x87 unit = x87(std::nextafter(f, INFINITY)) - x87(f);
        const int where = pick(0, 3);
        near = x87(f) + (where == 0 ? 0 : where == 1 ? unit / 2 : -unit / 2);
        if (chance(70)) near += (chance(50) ? 1 : -1) * std::ldexp(unit, -pick(1, 70));
        return f;
    }

private:
    uint64_t state_;
    int base_ = 0, spread_ = 0;
};

float as_float(x87 v) { return float(v); }

// v rounded to float, or one of that float's neighbours.
float around(operands& o, x87 v) {
    const int where = o.pick(0, 2);
    return where == 0 ? float(v) : std::nextafter(float(v), where == 1 ? INFINITY : -INFINITY);
}

// The sums of two floats, unchecked in doubles; half the sets aimed, b chosen so that a + b
// comes near half a unit of a off a, or right on it.
TEST(extended_precision, sums_of_two_floats_in_doubles_are_the_x87s) {
    operands o(1);
    for (int i = 0; i < sets; ++i) {
        o.new_set();
        float a = o.real(), b = o.real();
        if (o.chance(50)) {
            x87 near;
            a = o.aim(near);
            b = float(near - a);
        }
        ASSERT_TRUE(same(in_doubles::rounded_sum(a, b), as_float(x87(a) + b))) << a << " + " << b;
        ASSERT_TRUE(same(in_doubles::rounded_difference(a, b), as_float(x87(a) - b))) << a << " - " << b;
        ASSERT_TRUE(same(in_doubles::rounded_half_sum(a, b), as_float((x87(a) + b) / 2.0f))) << a << ", " << b;
    }
}

// Each checked shape: its double path, its recheck and the software type all against the
// x87; half the sets are aimed, their last operand chosen so that the result comes near
// a float or half-way between two.
TEST(extended_precision, difference_times_is_the_x87s) {
    operands o(2);
    for (int i = 0; i < sets; ++i) {
        o.new_set();
        float a = o.real(), b = o.real(), c = o.real();
        if (o.chance(50)) {
            x87 near;
            o.aim(near);
            if (c != 0 && std::isfinite(c)) a = around(o, near / c + b);
        }
        const float want = as_float((x87(a) - b) * c);
        ASSERT_TRUE(same(in_doubles::rounded_difference_times(a, b, c), want)) << a << " " << b << " " << c;
        ASSERT_TRUE(same(in_doubles::exact_difference_times(a, b, c), want)) << a << " " << b << " " << c;
        ASSERT_TRUE(same(float((soft_extended(a) - b) * c), want)) << a << " " << b << " " << c;
    }
}

TEST(extended_precision, difference_plus_is_the_x87s) {
    operands o(3);
    for (int i = 0; i < sets; ++i) {
        o.new_set();
        float a = o.real(), b = o.real(), c = o.real();
        if (o.chance(50)) {
            x87 near;
            c = o.aim(near);
            const x87 rest = near - c;  // what a - b is to give: a power of two, or near one
            a = o.chance(50) ? float(rest) : around(o, rest + b);
            if (o.chance(30)) b = float(x87(a) - rest);
        }
        const float want = as_float((x87(a) - b) + c);
        ASSERT_TRUE(same(in_doubles::rounded_difference_plus(a, b, c), want)) << a << " " << b << " " << c;
        ASSERT_TRUE(same(in_doubles::exact_difference_plus(a, b, c), want)) << a << " " << b << " " << c;
        ASSERT_TRUE(same(float((soft_extended(a) - b) + c), want)) << a << " " << b << " " << c;
    }
}

TEST(extended_precision, product_sum_plus_and_minus_are_the_x87s) {
    operands o(4);
    // The pair version takes each set in its first lane beside the set before in its second,
    // so that a lane that fails the check is rechecked beside one that passes it, or fails too.
    struct set {
        float a, b, c, d, e, want;
    } before = {1, 1, 1, 1, 1, 3};
    for (int i = 0; i < sets; ++i) {
        o.new_set();
        float a = o.real(), b = o.real(), c = o.real(), d = o.real(), e = o.real();
        if (o.chance(50)) {
            x87 near;
            c = o.aim(near);
            const x87 rest = near - c;  // what a b + d e is to give
            if (o.chance(50)) {  // d e alone, a b far below it
                d = o.chance(50) ? 1.0f : d;
                if (d != 0 && std::isfinite(d)) e = float(rest / d);
                a = std::ldexp(a, -o.pick(0, 60));
            } else if (b != 0 && std::isfinite(b)) {  // a b, and d e what a b misses
                a = float(rest / b);
                d = float(rest - x87(a) * b), e = 1.0f;
            }
        }
        const float want_plus = as_float((x87(a) * b + c) + x87(d) * e);
        // As a point laid on an edge: y = (u dy + y1) + v dx, x = (u dx + x1) - v dy.
        const laid_point p = laid_on_edge(a, d, c, c, e, b);
        ASSERT_TRUE(same(p.y, want_plus)) << a << " " << b << " " << c << " " << d << " " << e;
        ASSERT_TRUE(same(p.x, as_float((x87(a) * e + c) - x87(d) * b)))
            << a << " " << b << " " << c << " " << d << " " << e;
        ASSERT_TRUE(same(in_doubles::exact_product_sum_plus(a, b, c, d, e), want_plus))
            << a << " " << b << " " << c << " " << d << " " << e;
        ASSERT_TRUE(same(float((soft_extended(a) * b + c) + soft_extended(d) * e), want_plus))
            << a << " " << b << " " << c << " " << d << " " << e;
        const set now = {a, b, c, d, e, want_plus};
        const float_pair both = in_doubles::rounded_product_sums_plus(
            double_pair{a, before.a}, double_pair{b, before.b}, double_pair{c, before.c}, double_pair{d, before.d},
            double_pair{e, before.e});
        ASSERT_TRUE(same(both[0], now.want) && same(both[1], before.want))
            << a << " " << b << " " << c << " " << d << " " << e << " beside " << before.a << " " << before.b << " "
            << before.c << " " << before.d << " " << before.e;
        before = now;
    }
}

// The shapes on operands whose results lie at the check's edges, each against the x87: a
// result half-way between two floats or a unit off it, subnormal, a zero of either sign, an
// infinity or a NaN, through whichever of the three paths it takes.
TEST(extended_precision, shapes_at_half_way_points_zeros_and_infinities_are_the_x87s) {
    const float tiny = 0x1p-149f, tie = 0x1p-24f;
    const struct { float a, b, c; } sets[] = {
        {1, 0, tie}, {1, 0, -tie}, {1 + 0x1p-23f, 0, tie}, {1, -tie, 0x1p-60f}, {1, tie, -0x1p-60f},
        {-1, 0, -tie}, {3 * tiny, 0, 0.5f}, {tiny, 0, tiny}, {tiny, -tiny, 0.5f}, {1, 1, -1},
        {-1, -1, 1}, {0, 0, -0.0f}, {-0.0f, 0, -0.0f}, {FLT_MAX, -FLT_MAX, 1}, {INFINITY, 1, 2},
        {INFINITY, INFINITY, 1}, {NAN, 1, 1}, {3, 1, tie}, {0x1p-100f, 0x1p-100f, -tiny},
    };
    for (const auto& v : sets) {
        const float a = v.a, b = v.b, c = v.c;
        EXPECT_TRUE(same(in_doubles::rounded_difference_times(a, b, c), as_float((x87(a) - b) * c)))
            << a << " " << b << " " << c;
        EXPECT_TRUE(same(in_doubles::rounded_difference_plus(a, b, c), as_float((x87(a) - b) + c)))
            << a << " " << b << " " << c;
        // (a * 1 + b) + c * 1 and (1 * c + b) + a * 1: the product sum at the same edges.
        const laid_point p = laid_on_edge(1, a, b, b, 1, c);
        EXPECT_TRUE(same(p.y, as_float((x87(1) * c + b) + x87(a) * 1))) << a << " " << b << " " << c;
        EXPECT_TRUE(same(p.x, as_float((x87(1) * 1 + b) - x87(a) * c))) << a << " " << b << " " << c;
        const float_pair both = in_doubles::rounded_product_sums_plus(double_pair{a, c}, double_pair{1, 1},
                                                                      double_pair{b, b}, double_pair{c, a},
                                                                      double_pair{1, 1});
        EXPECT_TRUE(same(both[0], as_float((x87(a) * 1 + b) + x87(c) * 1))) << a << " " << b << " " << c;
        EXPECT_TRUE(same(both[1], as_float((x87(c) * 1 + b) + x87(a) * 1))) << a << " " << b << " " << c;
    }
}

// The software type's operations and conversions on reals of 64-bit mantissa, against the
// x87's, each result compared whole before any rounding to float.
TEST(soft_extended, operations_round_as_the_x87s) {
    operands o(5);
    for (int i = 0; i < sets; ++i) {
        o.new_set();
        const x87 a = o.wide(), b = o.chance(20) ? x87(o.real()) : o.wide();
        const soft_extended sa = soft_of(a), sb = soft_of(b);
        ASSERT_TRUE(same(value_of(sa + sb), a + b)) << a << " + " << b;
        ASSERT_TRUE(same(value_of(sa - sb), a - b)) << a << " - " << b;
        ASSERT_TRUE(same(value_of(sa * sb), a * b)) << a << " * " << b;
        ASSERT_TRUE(same(value_of(sa / sb), a / b)) << a << " / " << b;
        ASSERT_TRUE(same(float(sa), float(a))) << a;
        ASSERT_EQ(sa < sb, a < b) << a << " < " << b;
        ASSERT_EQ(sa == sb, a == b) << a << " == " << b;
        ASSERT_EQ(isfinite(sa), std::isfinite(a)) << a;
        if (std::fabs(a) < 0x1p63L) {
            ASSERT_EQ(int64_t(sa), int64_t(a)) << a;
        }
    }
}

// Floats, doubles and 16-bit integers, the operands the programs give, are taken exactly.
TEST(soft_extended, takes_floats_doubles_and_integers_exactly) {
    operands o(6);
    for (int i = 0; i < sets / 10; ++i) {
        o.new_set();
        const float f = o.real();
        const double d = std::bit_cast<double>(o.bits());
        const int n = o.pick(INT16_MIN, INT16_MAX);
        ASSERT_TRUE(same(value_of(soft_extended(f)), x87(f))) << f;
        ASSERT_TRUE(same(value_of(soft_extended(d)), x87(d))) << d;
        ASSERT_TRUE(same(value_of(soft_extended(n)), x87(n))) << n;
    }
}

// Rounding to float across the subnormals, at the least of them and at overflow, where
// the x87 rounds once from 64 bits.
TEST(soft_extended, rounds_to_subnormal_floats_and_to_infinity_as_the_x87) {
    const x87 least = std::ldexp(1.0L, -149), largest = FLT_MAX, top_unit = std::ldexp(1.0L, 104);
    const x87 edges[] = {least / 2,
                         least / 2 + std::ldexp(1.0L, -200),
                         least / 2 - std::ldexp(1.0L, -200),
                         least * 1.5L,
                         least * 2.5L,
                         std::ldexp(1.0L, -126) - least / 2,
                         least / 4,
                         least / 3,
                         largest + top_unit / 2,
                         largest + top_unit / 2 - std::ldexp(1.0L, 40),
                         largest + top_unit / 4,
                         std::ldexp(1.0L, 128),
                         std::ldexp(1.0L, 200)};
    for (const x87 v : edges)
        for (const x87 s : {v, -v}) EXPECT_TRUE(same(float(soft_of(s)), float(s))) << double(s);
    operands o(7);
    for (int i = 0; i < sets / 10; ++i) {
        const x87 v = std::ldexp(x87(o.mantissa(64)), o.pick(-160, -120) - 63) * (o.chance(50) ? 1 : -1);
        ASSERT_TRUE(same(float(soft_of(v)), float(v))) << double(v);
    }
}

}  // namespace
