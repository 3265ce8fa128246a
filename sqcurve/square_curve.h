#pragma once
#include <cstdint>

// Share of an edge taken by each straight end piece: (1 - q) * 0.5, where q is the share
// of the middle part. Set before drawing.
extern float end_fraction;

// Draws the edge (x1, y1)-(x2, y2) from the pen: a straight end piece, three sides of the
// square on the middle part, to the right of the direction of travel, each drawn the same
// way down to `depth` (0 or more) levels, and the last end piece. Only lines are drawn,
// so the pen ends at (x2, y2) and a chain of edges is one unbroken line.
void draw_square_curve(float x1, float y1, float x2, float y2, int16_t depth);
