/*
 * Replaces an edge by the generator's pieces, recursively and in order, reading the shared point
 * arrays, until depth 0 turns a piece into a move and a line.
 */
#include "gencurve/generator_curve.h"

#include "screen/drawing_threads.h"
#include "screen/extended_precision.h"
#include "screen/world.h"

int16_t segment_count = 0;
float generator_x[generator_size];
float generator_y[generator_size];

void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    if (drawn_elsewhere(depth, x2, y2, [=] { draw_generator_curve(x1, y1, x2, y2, depth); })) return;
    if (depth == 0) {
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        return;
    }
    const float dx = rounded_difference(x2, x1), dy = rounded_difference(y2, y1);
    float px = x1, py = y1;
    // On the edge (0, 0)-(100, 0) the generator point (0.5, 0.45) lands at (50, 45).
    for (int i = 1; i <= segment_count; ++i) {
        // A piece starts at the very float where the last one ended, so neighbours join exactly.
        const float qx = px, qy = py;
        // px = (gx dx + x1) - gy dy and py = (gx dy + y1) + gy dx.
        const laid_point p = laid_on_edge(generator_x[i], generator_y[i], x1, y1, dx, dy);
        px = p.x, py = p.y;
        draw_generator_curve(qx, qy, px, py, int16_t(depth - 1));
    }
}
