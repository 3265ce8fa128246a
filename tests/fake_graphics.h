#pragma once
// A recording double of platform/graphics.h: a mode of any size and aspect, and the list
// of pen moves and lines the screen layer made.
#include <cstdint>
#include <vector>

struct graphics_call {
    char kind;  // 'M' moveto, 'L' line
    int x1, y1, x2, y2;  // for 'M' only x1, y1
    bool operator==(const graphics_call&) const = default;
};

extern std::vector<graphics_call> graphics_calls;

// Sets the mode that the next initgraph reports and forgets the calls so far.
void fake_mode(int16_t width, int16_t height, int16_t xasp = 10000, int16_t yasp = 10000);

// Only the lines, as they were drawn.
std::vector<graphics_call> lines_drawn();
