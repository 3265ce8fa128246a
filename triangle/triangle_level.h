#pragma once
#include <cstdint>

// Draws the subdivision inside the triangle P1 P2 P3, not its sides: the triangle of the
// side midpoints, then each corner triangle the same way, down to `depth` levels (none at
// 0 or less). A corner triangle lists its own corner, the midpoint toward the next corner
// in the order P1, P2, P3, P1, then the remaining midpoint.
void draw_triangle_level(float x1, float y1, float x2, float y2, float x3, float y3, int16_t depth);
