#pragma once
#include <cstdint>

// The generator: a broken line from (0, 0) to (1, 0) in a unit frame. Entries 1 to
// segment_count - 1 hold the user's points, entry segment_count the end (1, 0); entry 0
// stands for (0, 0) and is never read. At most 28 user points fit.
constexpr int generator_size = 30;
extern int16_t segment_count;
extern float generator_x[generator_size];
extern float generator_y[generator_size];

// Draws the edge (x1, y1)-(x2, y2) as the generator laid onto it, each of its pieces in
// turn, down to `depth` (0 or more) levels; a piece at depth 0 is a pen move and a line.
// A positive generator y lies to the left of the direction of travel.
void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth);
