#include "sqcurve/square_curve.h"

#include "screen/drawing_threads.h"
#include "screen/extended_precision.h"
#include "screen/world.h"

float end_fraction;

void draw_square_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    if (drawn_elsewhere(depth, x2, y2, [=] { draw_square_curve(x1, y1, x2, y2, depth); })) return;
    if (depth != 0) {
        // ex = (x2 - x1) * end_fraction; A = P1 + e, B = P2 - e.
        const float ex = rounded_difference_times(x2, x1, end_fraction);
        const float ey = rounded_difference_times(y2, y1, end_fraction);
        const float ax = rounded_sum(x1, ex), ay = rounded_sum(y1, ey);
        const float bx = rounded_difference(x2, ex), by = rounded_difference(y2, ey);
        // Cx = (By - Ay) + Ax, Cy = Ay - (Bx - Ax), written (Ax - Bx) + Ay: the same float,
        // since Ax - Bx is -(Bx - Ax) in any rounding to nearest, and adding Ay to it is
        // subtracting it from Ay; but for Ay = -0 with Ax = Bx, where it gives +0 for -0, a
        // zero's sign that no pixel or SVG coordinate tells.
        const float cx = rounded_difference_plus(by, ay, ax), cy = rounded_difference_plus(ax, bx, ay);
        // D = (B - A) + C.
        const world_point d = {rounded_difference_plus(bx, ax, cx), rounded_difference_plus(by, ay, cy)};
        world_lineto(ax, ay);
        draw_square_curve(ax, ay, cx, cy, int16_t(depth - 1));
        draw_square_curve(cx, cy, d.x, d.y, int16_t(depth - 1));
        draw_square_curve(d.x, d.y, bx, by, int16_t(depth - 1));
    }
    world_lineto(x2, y2);
}
