#include "gencurve/generator_curve.h"

#include "screen/extended_precision.h"
#include "screen/split_drawing.h"
#include "screen/world.h"

int16_t segment_count = 0;
float generator_x[generator_size];
float generator_y[generator_size];

void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    if (depth == split_depth) {  // a piece for the drawing threads; it begins with a pen move
        draw_elsewhere([=] { draw_generator_curve(x1, y1, x2, y2, depth); });
        return;
    }
    const float dx = rounded_difference(x2, x1);
    const float dy = rounded_difference(y2, y1);
    if (depth == 0) {
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        return;
    }
    // Read from memory by each product, not kept widened on the x87 stack (docs/design.md).
    const READ_FROM_MEMORY struct { float x, y, dx, dy; } edge = {x1, y1, dx, dy};
    float px = x1, py = y1;
    for (int i = 1; i <= segment_count; ++i) {
        const float qx = px, qy = py;
        // P1 + u*d + v*n, n = d turned left: (u dx + x1) - v dy and (u dy + y1) + v dx
        px = rounded_product_sum_minus(generator_x[i], edge.dx, edge.x, generator_y[i], edge.dy);
        py = rounded_product_sum_plus(generator_x[i], edge.dy, edge.y, generator_y[i], edge.dx);
        if (depth == 1) {  // the piece at depth 0, without the call
            world_moveto(qx, qy);
            world_lineto(px, py);
        } else {
            draw_generator_curve(qx, qy, px, py, int16_t(depth - 1));
        }
    }
}
