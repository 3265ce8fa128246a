#pragma once
#include <cstdint>

// Figures of more lines than this take too long to be worth waiting for.
constexpr int64_t most_lines = 1000000000;

// base^exponent (1 for an exponent of 0 or less) for a base from 0 to 32767, exact while
// within most_lines; once beyond it, some value beyond it, below 2^46, so that a count of
// edges (at most 32767) times it is still a 64-bit integer.
int64_t lines_power(int base, int16_t exponent);

// lines(depth) is the figure's size in lines at that depth; it must not fall as the
// depth grows and must fit at the greater of `least` and 0. Both functions hand the
// accepted depth's size to the graphics, for the progress of the drawing.

// `depth` while the figure fits most_lines; else the complaint with the largest depth
// that fits and `question` (code page 866) again, for a depth from `least` to that one.
int16_t bounded_depth(int16_t depth, const char* question, int16_t least, int64_t (*lines)(int16_t depth));
// `question`, for a depth from `least` to the largest that fits, where the size depends
// on the depth alone, so that a refusal names the true range at once.
int16_t ask_depth(const char* question, int16_t least, int64_t (*lines)(int16_t depth));
