/*
 * Draws the midpoint triangle first, then recurses into the three corners, unless drawn_elsewhere
 * takes over the whole subtree, in which case the call draws nothing itself.
 */
#include "triangle/triangle_level.h"

#include "screen/drawing_threads.h"
#include "screen/extended_precision.h"
#include "screen/world.h"

void draw_triangle_level(float x1, float y1, float x2, float y2, float x3, float y3, int16_t depth) {
    if (depth <= 0) return;
    if (drawn_elsewhere(depth, x2, y2, [=] { draw_triangle_level(x1, y1, x2, y2, x3, y3, depth); })) return;
    // Midpoints opposite P1, P2, P3: (x2 + x3) / 2 and so on.
    const float m1x = rounded_half_sum(x2, x3), m1y = rounded_half_sum(y2, y3);
    const float m2x = rounded_half_sum(x3, x1), m2y = rounded_half_sum(y3, y1);
    const float m3x = rounded_half_sum(x1, x2), m3y = rounded_half_sum(y1, y2);
    world_moveto(m1x, m1y);
    world_lineto(m2x, m2y);
    world_lineto(m3x, m3y);
    world_lineto(m1x, m1y);
    // For P1 (0,0), P2 (8,0), P3 (0,8) the midpoints are (4,4), (0,4), (4,0), so this corner is
    // (0,0), (4,0), (0,4).
    draw_triangle_level(x1, y1, m3x, m3y, m2x, m2y, int16_t(depth - 1));
    draw_triangle_level(x2, y2, m1x, m1y, m3x, m3y, int16_t(depth - 1));
    draw_triangle_level(x3, y3, m2x, m2y, m1x, m1y, int16_t(depth - 1));
}
