#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "screen/bits.h"
#include "screen/float_pairs.h"

// The programs' arithmetic: reals are stored as float, and every expression is evaluated
// with a 64-bit mantissa, rounding to nearest, in the order written, then rounded once to
// float where it is stored. Pixels depend on it (docs/design.md, "The arithmetic").
//
// `extended` is that arithmetic, plainly: the x87's long double where there is one, else
// (or built with SELFSIM_NO_X87) a software type of the same rounding.
#if defined(__x86_64__) && !defined(SELFSIM_NO_X87)
using extended = long double;
static_assert(LDBL_MANT_DIG == 64);
#else
#include "screen/soft_extended.h"
using extended = soft_extended;
#endif

// The hot expressions, each the float that `extended` gives, from doubles: exactly for
// the sums of two floats, else within a bound on the doubles' error that is accepted when
// everything within it rounds to one float, and from `extended` otherwise
// (docs/design.md, "The arithmetic in doubles").
namespace in_doubles {

static_assert(FLT_EVAL_METHOD == 0, "doubles are evaluated as doubles");

#ifdef SELFSIM_COUNT_ROUNDING
// The bench's count: evaluations of the checked shapes, those that left the doubles, and
// those of them that took `extended`, printed on standard error by the bench's graphics
// double as the figure is closed (the program ends with no static destructors).
extern uint64_t evaluations, rechecks, slow;
void print_rounding_counts();
#define COUNT_ROUNDING() ++in_doubles::evaluations
#else
#define COUNT_ROUNDING()
#endif

// float(extended(a) + b), float(extended(a) - b) and float((extended(a) + b) / 2.0f).
inline float rounded_sum(float a, float b) { return float(double(a) + b); }
inline float rounded_difference(float a, float b) { return float(double(a) - b); }
inline float rounded_half_sum(float a, float b) { return float((double(a) + b) * 0.5); }

// Whether every real within 1.01 * 2^-53 (|r| + |s|) of r rounds to the float that r
// rounds to, sign and all: the bounds of a wider interval, r -+ 2^-51 (|r| + |s|), do.
inline bool one_float_around(double r, double s) {
    const double margin = (std::fabs(r) + std::fabs(s)) * 0x1p-51;
    return selfsim::bit_cast<uint32_t>(float(r - margin)) == selfsim::bit_cast<uint32_t>(float(r + margin));
}

// Where one_float_around fails: exact when every double operation was, else `extended`.
float exact_difference_times(float a, float b, float c);
float exact_difference_plus(float a, float b, float c);
float exact_product_sum_plus(float a, float b, float c, float d, float e);
float_pair exact_product_sums_plus(double_pair a, double_pair b, double_pair c, double_pair d, double_pair e);

// float((extended(a) - b) * c).
inline float rounded_difference_times(float a, float b, float c) {
    COUNT_ROUNDING();
    const double r = (double(a) - b) * c;
    if (one_float_around(r, r)) [[likely]]
        return float(r);
    return exact_difference_times(a, b, c);
}

// float((extended(a) - b) + c).
inline float rounded_difference_plus(float a, float b, float c) {
    COUNT_ROUNDING();
    const double d = double(a) - b, r = d + c;
    if (one_float_around(r, d)) [[likely]]
        return float(r);
    return exact_difference_plus(a, b, c);
}

// float((extended(a) * b + c) + extended(d) * e) in both lanes at once, each operand a
// float widened to a double: one_float_around's check lane by lane, and where a lane
// fails it, exact_product_sum_plus for both.
inline float_pair rounded_product_sums_plus(double_pair a, double_pair b, double_pair c, double_pair d, double_pair e) {
    COUNT_ROUNDING();
    COUNT_ROUNDING();
    const double_pair s = a * b + c, r = s + d * e;
    const double_pair margin = (magnitude(r) + magnitude(s)) * 0x1p-51;
    const float_pair low = rounded_to_floats(r - margin), high = rounded_to_floats(r + margin);
    if (selfsim::bit_cast<uint64_t>(low) == selfsim::bit_cast<uint64_t>(high)) [[likely]]
        return rounded_to_floats(r);
    return exact_product_sums_plus(a, b, c, d, e);
}

}  // namespace in_doubles

// The recursions' arithmetic in doubles in every build, with the x87 too: the faster
// there, once the recursions' calls spill its widened values (docs/design.md).
using in_doubles::rounded_difference, in_doubles::rounded_difference_plus, in_doubles::rounded_difference_times,
    in_doubles::rounded_half_sum, in_doubles::rounded_sum;

// The point (u, v) of the unit frame laid on the edge from (x1, y1) by (dx, dy), with
// (dx, dy) turned left as its y axis: float((extended(u) * dx + x1) - extended(v) * dy) and
// float((extended(u) * dy + y1) + extended(v) * dx). Both at once, in the two lanes of one
// register, the first as (u dx + x1) + v (-dy), the same real (docs/design.md).
struct laid_point {
    float x, y;
};
inline laid_point laid_on_edge(float u, float v, float x1, float y1, float dx, float dy) {
    const double_pair along = widened(float_pair{dx, dy});
    const float_pair p = in_doubles::rounded_product_sums_plus(double_pair{u, u}, along, widened(float_pair{x1, y1}),
                                                               double_pair{v, v}, double_pair{-along[1], along[0]});
    return {p[0], p[1]};
}
