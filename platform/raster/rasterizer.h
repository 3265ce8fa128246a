#pragma once
#include "platform/raster/framebuffer.h"

// Lights the pixels of the line from (x1, y1) to (x2, y2) in the given colour: the pixels
// that the classic integer Bresenham walk from the first end to the second visits, both
// ends included, a zero-length line being one pixel. Pixels outside the framebuffer are
// skipped, so any 16-bit coordinates may be given.
void draw_line(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour);
