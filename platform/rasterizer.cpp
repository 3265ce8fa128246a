#include "platform/rasterizer.h"

#include <cstdlib>

namespace {

bool inside(const framebuffer& fb, int x, int y) {
    return unsigned(x) < unsigned(fb.width) && unsigned(y) < unsigned(fb.height);
}

// One walk for both cases; `clip` is a compile-time choice so the inner loop of a line
// that lies wholly on the screen carries no bounds test.
template <bool clip>
void walk(framebuffer& fb, int x, int y, int x2, int y2, uint8_t colour) {
    const int dx = std::abs(x2 - x), sx = x < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y), sy = y < y2 ? 1 : -1;
    const ptrdiff_t step_x = sx, step_y = ptrdiff_t(sy) * fb.width;
    // Only a walk that stays on the screen moves a pointer; a clipped one may pass outside.
    uint8_t* p = clip ? nullptr : fb.pixels.data() + ptrdiff_t(y) * fb.width + x;
    int err = dx + dy;
    for (;;) {
        if constexpr (clip) {
            if (inside(fb, x, y)) fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)] = colour;
        } else {
            *p = colour;
        }
        if (x == x2 && y == y2) return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
            if constexpr (!clip) p += step_x;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
            if constexpr (!clip) p += step_y;
        }
    }
}

}  // namespace

void draw_line(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= fb.width && x2 >= fb.width) ||
        (y1 >= fb.height && y2 >= fb.height))
        return;  // wholly off one side of the screen
    if (inside(fb, x1, y1) && inside(fb, x2, y2))
        walk<false>(fb, x1, y1, x2, y2, colour);
    else
        walk<true>(fb, x1, y1, x2, y2, colour);
}
