#include "sqcurve/square_figure.h"

#include <cmath>

#include "screen/world.h"
#include "sqcurve/square_curve.h"

float shrink_ratio = 0;

namespace {
using extended = long double;
}

float shrink_power(int16_t depth) {
    float power = 1.0f;
    for (int i = 0; i < depth; ++i) power = float(extended(shrink_ratio) * power);
    return power;
}

// side = (world_height / 2.2) * factor and half = side / (1 + q). In long double neither
// the factor nor those quotients can overflow or underflow, so side or half is infinite,
// NaN or 0 only where the factor is 0/0 (q = 1), x/0 (q = -1 at an even depth), x/inf
// (power overflowed) or 1 + q is 0 (q = -1). Otherwise, with world_height / 2.2 between
// 2^-13 and 2^18 (screens of 2 to 32767 pixels a side, square pixels), side and half lie
// between about 2^-141 and 2^66 and round to finite, non-zero floats.
bool square_has_size(float power) {
    const extended factor = (1 - extended(shrink_ratio)) / (1 - extended(power));
    return std::isfinite(factor) && factor != 0 && 1 + extended(shrink_ratio) != 0;
}

void set_end_fraction() { end_fraction = float((1 - extended(shrink_ratio)) * 0.5f); }

float fitted_half(float power) {
    // 2.2 is a double; the quotients are evaluated in long double in this order.
    const float side = float(((extended(world_height) / 2.2) * (1 - extended(shrink_ratio))) / (1 - extended(power)));
    return float(extended(side) / (1 + extended(shrink_ratio)));
}

void draw_square_figure(float half, int16_t depth) {
    const float cx = float(extended(world_width) / 2.0f);
    const float cy = float(extended(world_height) / 2.0f);
    // Each corner coordinate is evaluated afresh in long double and passed as a float.
    world_moveto(float(extended(cx) - half), float(extended(cy) - half));
    draw_square_curve(float(extended(cx) - half), float(extended(cy) - half), float(extended(cx) + half),
                      float(extended(cy) - half), depth);
    draw_square_curve(float(extended(cx) + half), float(extended(cy) - half), float(extended(cx) + half),
                      float(extended(cy) + half), depth);
    draw_square_curve(float(extended(cx) + half), float(extended(cy) + half), float(extended(cx) - half),
                      float(extended(cy) + half), depth);
    draw_square_curve(float(extended(cx) - half), float(extended(cy) + half), float(extended(cx) - half),
                      float(extended(cy) - half), depth);
}
