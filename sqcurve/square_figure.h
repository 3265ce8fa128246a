#pragma once
#include <cstdint>

// The square-bump figure: a base square fitted to the world window from the depth and q,
// each edge drawn as a square-bump curve.

extern float shrink_ratio;  // q: the share of an edge taken by the middle part

// q^depth, each product rounded to float; 1 for a depth of 0 or less.
float shrink_power(int16_t depth);
// Whether the fitted half side comes out finite and non-zero for this power = q^depth on
// every screen the platform makes; q = 1, q = -1 and an overflowed power fail.
bool square_has_size(float power);
// end_fraction = (1 - q) * 0.5.
void set_end_fraction();

// With graphics open: half the side of the base square, the side being
// world_height / (2.2 (1 + q + ... + q^(depth - 1))).
float fitted_half(float power);
// The base square of this half side around the window's centre, counter-clockwise from
// its bottom-left corner with a pen move to it, so that the bumps point outward.
void draw_square_figure(float half, int16_t depth);
