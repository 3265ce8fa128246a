#pragma once
// A double of platform/graphics.h, in three variants chosen by a compile definition:
//   (none)                    for tests: a mode set by fake_mode(), every moveto and line
//                             kept in graphics_calls
//   GRAPHICS_DOUBLE_FLOOR     under a whole program in the bench: a screen of SELFSIM_SIZE
//                             (640x480 unless set) whose moveto() and line() do nothing, the
//                             floor that the recursion and the mapping set; built with
//                             SELFSIM_COUNT_ROUNDING, its closegraph() prints the
//                             arithmetic's counts (screen/extended_precision.h)
//   GRAPHICS_DOUBLE_RECORDER  the same screen, the calls kept; closegraph() writes the lines
//                             to SELFSIM_OUTPUT as int16_t x1, y1, x2, y2 each
// getch() returns 0 at once in all three.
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
