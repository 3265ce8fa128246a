#include "gencurve/generator_curve.h"

#include "screen/world.h"

int16_t segment_count = 0;
float generator_x[generator_size];
float generator_y[generator_size];

void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    using extended = long double;
    const float dx = float(extended(x2) - x1);
    const float dy = float(extended(y2) - y1);
    if (depth == 0) {
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        return;
    }
    // The edge as the loop reads it: volatile, so that each product and sum takes the float
    // from memory instead of a widened copy that the compiler would keep in an 80-bit stack
    // slot, slow to load on the x87. The values and the arithmetic are the same.
    const volatile float edge_x = x1, edge_y = y1, edge_dx = dx, edge_dy = dy;
    float px = x1, py = y1;
    for (int i = 1; i <= segment_count; ++i) {
        const float qx = px, qy = py;
        // P1 + u*d + v*n, n = d turned left, each coordinate rounded once to float
        px = float((extended(generator_x[i]) * edge_dx + edge_x) - extended(generator_y[i]) * edge_dy);
        py = float((extended(generator_x[i]) * edge_dy + edge_y) + extended(generator_y[i]) * edge_dx);
        if (depth == 1) {  // the piece at depth 0, without the call
            world_moveto(qx, qy);
            world_lineto(px, py);
        } else {
            draw_generator_curve(qx, qy, px, py, int16_t(depth - 1));
        }
    }
}
