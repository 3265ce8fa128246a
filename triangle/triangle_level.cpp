#include "triangle/triangle_level.h"

#include "screen/extended_precision.h"
#include "screen/split_drawing.h"
#include "screen/world.h"

void draw_triangle_level(float x1, float y1, float x2, float y2, float x3, float y3, int16_t depth) {
    if (depth <= 0) return;
    if (depth == split_depth) {  // a piece for the drawing threads; it begins with a pen move
        draw_elsewhere([=] { draw_triangle_level(x1, y1, x2, y2, x3, y3, depth); });
        return;
    }
    // Midpoints opposite P1, P2, P3: sums in long double over a float 2, rounded once.
    const float m1x = float((extended(x2) + x3) / 2.0f), m1y = float((extended(y2) + y3) / 2.0f);
    const float m2x = float((extended(x3) + x1) / 2.0f), m2y = float((extended(y3) + y1) / 2.0f);
    const float m3x = float((extended(x1) + x2) / 2.0f), m3y = float((extended(y1) + y2) / 2.0f);
    world_moveto(m1x, m1y);
    world_lineto(m2x, m2y);
    world_lineto(m3x, m3y);
    world_lineto(m1x, m1y);
    draw_triangle_level(x1, y1, m3x, m3y, m2x, m2y, int16_t(depth - 1));
    draw_triangle_level(x2, y2, m1x, m1y, m3x, m3y, int16_t(depth - 1));
    draw_triangle_level(x3, y3, m2x, m2y, m1x, m1y, int16_t(depth - 1));
}
