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
        // and from B. ex = (x2 - x1) * end_fraction, Cx = (By - Ay) + Ax, Dx = (Bx - Ax) + Cx;
        // Cy = Ay - (Bx - Ax), the same real as (Ax - Bx) + Ay.
        const float ex = rounded_difference_times(x2, x1, end_fraction);
        const float ey = rounded_difference_times(y2, y1, end_fraction);
        const float ax = rounded_sum(x1, ex), ay = rounded_sum(y1, ey);
        const float bx = rounded_difference(x2, ex), by = rounded_difference(y2, ey);
        const float cx = rounded_difference_plus(by, ay, ax), cy = rounded_difference_plus(ax, bx, ay);
        const float dx = rounded_difference_plus(bx, ax, cx), dy = rounded_difference_plus(by, ay, cy);
        if (depth == 1 && split_depth != 0) {  // the three sides at depth 0, without the calls
            pen_run pen;
            pen.line_to({ax, ay});
            pen.line_to({cx, cy});
            pen.line_to({dx, dy});
            pen.line_to({bx, by});
            pen.line_to({x2, y2});
            pen.end();
            return;
        }
        world_lineto(ax, ay);
        draw_square_curve(ax, ay, cx, cy, int16_t(depth - 1));
        draw_square_curve(cx, cy, dx, dy, int16_t(depth - 1));
        draw_square_curve(dx, dy, bx, by, int16_t(depth - 1));
    }
    world_lineto(x2, y2);
}
