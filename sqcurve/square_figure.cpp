#include "sqcurve/square_figure.h"

#include <cmath>

#include "screen/extended_precision.h"
#include "screen/world.h"
#include "sqcurve/square_curve.h"

float shrink_ratio = 0;

float shrink_power(int16_t depth) {
    float power = 1.0f;
    for (int i = 0; i < depth; ++i) power = float(extended(shrink_ratio) * power);
    return power;
}

// Finite and non-zero on every screen exactly when the factor is and 1 + q is not 0
// (docs/design.md, "The square's sizes").
bool square_has_size(float power) {
    using std::isfinite;  // or the software type's
    const extended factor = (1 - extended(shrink_ratio)) / (1 - extended(power));
    return isfinite(factor) && factor != 0 && 1 + extended(shrink_ratio) != 0;
}

void set_end_fraction() { end_fraction = float((1 - extended(shrink_ratio)) * 0.5f); }

float fitted_half(float power) {
    // 2.2 is a double; the quotients are evaluated in extended in this order.
    const float side = float(((extended(world_height) / 2.2) * (1 - extended(shrink_ratio))) / (1 - extended(power)));
    return float(extended(side) / (1 + extended(shrink_ratio)));
}

void draw_square_figure(float half, int16_t depth) {
    const float cx = float(extended(world_width) / 2.0f);
    const float cy = float(extended(world_height) / 2.0f);
    const float left = float(extended(cx) - half), right = float(extended(cx) + half);
    const float bottom = float(extended(cy) - half), top = float(extended(cy) + half);
    world_moveto(left, bottom);
    draw_square_curve(left, bottom, right, bottom, depth);
    draw_square_curve(right, bottom, right, top, depth);
    draw_square_curve(right, top, left, top, depth);
    draw_square_curve(left, top, left, bottom, depth);
}
