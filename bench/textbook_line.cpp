/*
 * Draws a line into a framebuffer in two ways that share one Bresenham walk. One clips the segment
 * in doubles first and then writes its pixels untested; the other walks the whole segment and
 * tests each pixel.
 */
#include "bench/textbook_line.h"

#include <cmath>
#include <cstdlib>

namespace {

// Screen y grows downward: `top` is y < 0.
enum : unsigned { left = 1, right = 2, top = 4, bottom = 8 };

// 0 for a point on the screen. A corner region sets two bits, one for x and one for y.
unsigned outcode(const framebuffer& fb, double x, double y) {
    return (x < 0 ? left : x > fb.width - 1 ? right : 0u) | (y < 0 ? top : y > fb.height - 1 ? bottom : 0u);
}

// With the test off, both ends must lie on the screen, since the pixel writes are then unguarded.
template <bool test_each_pixel>
void walk(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // (0, 0)-(3, 1) starts with err = 3 - 1 = 2 and lights (0, 0), (1, 0), (2, 1), (3, 1).
    for (int err = dx + dy;;) {
        // A negative coordinate becomes a huge unsigned number, so one comparison covers both
        // edges.
        if (!test_each_pixel || (unsigned(x1) < unsigned(fb.width) && unsigned(y1) < unsigned(fb.height)))
            fb.pixels[size_t(y1) * size_t(fb.width) + size_t(x1)] = colour;
        if (x1 == x2 && y1 == y2) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

}  // namespace

void textbook_line(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    double ax = x1, ay = y1, bx = x2, by = y2;
    const double xmax = fb.width - 1, ymax = fb.height - 1;
    unsigned a = outcode(fb, ax, ay), b = outcode(fb, bx, by);
    while (a | b) {
        // Both ends lie beyond the same edge, so no part of the line can be on the screen.
        if (a & b) return;
        const unsigned out = a ? a : b;
        double x, y;
        // The other end is not beyond the edge chosen here, or the test above would have returned;
        // the divisor is therefore not zero.
        if (out & bottom) {
            x = ax + (bx - ax) * (ymax - ay) / (by - ay), y = ymax;
        } else if (out & top) {
            x = ax + (bx - ax) * (0 - ay) / (by - ay), y = 0;
        } else if (out & right) {
            y = ay + (by - ay) * (xmax - ax) / (bx - ax), x = xmax;
        } else {
            y = ay + (by - ay) * (0 - ax) / (bx - ax), x = 0;
        }
        if (out == a) {
            ax = x, ay = y, a = outcode(fb, ax, ay);
        } else {
            bx = x, by = y, b = outcode(fb, bx, by);
        }
    }
    // Both ends are now within 0 to xmax and 0 to ymax, and rounding keeps them there, as the
    // untested walk needs.
    walk<false>(fb, int(std::lround(ax)), int(std::lround(ay)), int(std::lround(bx)), int(std::lround(by)), colour);
}

void textbook_walk(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    walk<true>(fb, x1, y1, x2, y2, colour);
}
