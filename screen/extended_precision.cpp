#include "screen/extended_precision.h"

#include <cmath>

// Where the doubles' bound takes in more than one float: when every double operation was
// exact, the doubles hold the exact value, as does `extended`; else `extended` itself.
// s = x + y was exact exactly when s - x == y and s - y == x (docs/design.md).

#ifdef SELFSIM_COUNT_ROUNDING
#include <cstdio>

uint64_t in_doubles::evaluations, in_doubles::rechecks, in_doubles::slow;

void in_doubles::print_rounding_counts() {
    std::fprintf(stderr, "rounding: %llu evaluations, %llu rechecked, %llu in extended\n",
                 (unsigned long long)in_doubles::evaluations, (unsigned long long)in_doubles::rechecks,
                 (unsigned long long)in_doubles::slow);
}

#define COUNT(counter) ++in_doubles::counter
#else
#define COUNT(counter)
#endif

namespace {

bool exact_sum(double s, double x, double y) { return s - x == y && s - y == x; }

}  // namespace

namespace in_doubles {

float exact_difference_times(float a, float b, float c) {
    COUNT(rechecks);
    const double d = double(a) - b, r = d * c;
    if (exact_sum(d, a, -double(b)) && std::fma(d, c, -r) == 0) return float(r);
    COUNT(slow);
    return float((extended(a) - b) * c);
}

float exact_difference_plus(float a, float b, float c) {
    COUNT(rechecks);
    const double d = double(a) - b, r = d + c;
    if (exact_sum(d, a, -double(b)) && exact_sum(r, d, c)) return float(r);
    COUNT(slow);
    return float((extended(a) - b) + c);
}

float exact_product_sum_plus(float a, float b, float c, float d, float e) {
    COUNT(rechecks);
    const double p = double(a) * b, q = double(d) * e, s = p + c, r = s + q;
    if (exact_sum(s, p, c) && exact_sum(r, s, q)) return float(r);
    COUNT(slow);
    return float((extended(a) * b + c) + extended(d) * e);
}

float_pair exact_product_sums_plus(double_pair a, double_pair b, double_pair c, double_pair d, double_pair e) {
    float_pair exact;
    for (int i = 0; i < 2; ++i)
        exact[i] = exact_product_sum_plus(float(a[i]), float(b[i]), float(c[i]), float(d[i]), float(e[i]));
    return exact;
}

}  // namespace in_doubles
