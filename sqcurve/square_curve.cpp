#include "sqcurve/square_curve.h"

#include "screen/extended_precision.h"
#include "screen/split_drawing.h"
#include "screen/world.h"

float end_fraction;

void draw_square_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    if (depth == split_depth) {  // a piece for the drawing threads, the pen left where it ends
        draw_elsewhere([=] { draw_square_curve(x1, y1, x2, y2, depth); });
        world_moveto(x2, y2);
        return;
    }
    if (depth != 0) {
        // The ends A, B of the middle part, and C, D: AB turned a quarter clockwise, from A
        // and from B. Each coordinate is evaluated in long double and rounded once to float.
        const float ex = float((extended(x2) - x1) * end_fraction);
        const float ey = float((extended(y2) - y1) * end_fraction);
        const float ax = float(extended(x1) + ex), ay = float(extended(y1) + ey);
        const float bx = float(extended(x2) - ex), by = float(extended(y2) - ey);
        const float cx = float((extended(by) - ay) + ax), cy = float(extended(ay) - (extended(bx) - ax));
        const float dx = float((extended(bx) - ax) + cx), dy = float((extended(by) - ay) + cy);
        world_lineto(ax, ay);
        draw_square_curve(ax, ay, cx, cy, int16_t(depth - 1));
        draw_square_curve(cx, cy, dx, dy, int16_t(depth - 1));
        draw_square_curve(dx, dy, bx, by, int16_t(depth - 1));
    }
    world_lineto(x2, y2);
}
