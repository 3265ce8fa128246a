#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A line call: pixel end points as the graphics platform receives them.
struct segment {
    int16_t x1, y1, x2, y2;
};
using segment_list = std::vector<segment>;

// Random segments with both ends on a w x h screen, each end 0 to `longest` pixels from
// the other in x and in y.
segment_list random_short_segments(int w, int h, int longest, size_t count, unsigned seed);
// Random lines with ends anywhere in the box three screens wide and high around the
// screen, so that most cross its edges or miss it.
segment_list random_long_lines(int w, int h, size_t count, unsigned seed);
// Segments written as int16_t x1, y1, x2, y2 each; empty when the file cannot be read.
segment_list read_segments(const std::string& path);
