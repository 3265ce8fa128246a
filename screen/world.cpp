#include "screen/world.h"

#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/graphics.h"

int16_t max_x, max_y;
int16_t pen_x, pen_y;
float world_width, world_height;
float scale_x, scale_y;

namespace {

using extended = long double;

constexpr auto no_graphics_message = cp866("\nГрафика не инициализирована!\n");

[[noreturn]] void give_up_graphics() {
    std::fprintf(stderr, "%s\n", graphics_failure_reason());
    std::exit(1);
}

int16_t low_16_bits(extended v) {
    // The x87 gives -2^63 for what has no 64-bit integer; so do we, without its trap.
    const int64_t whole = v > -0x1p63L && v < 0x1p63L ? int64_t(v) : INT64_MIN;
    return int16_t(uint16_t(uint64_t(whole)));
}

}  // namespace

void open_graphics() {
    int16_t driver = DETECT, mode = 0;
    detectgraph(&driver, &mode);
    initgraph(&driver, &mode, "");
    if (graphresult() != graphics_ok) {
        console_print(stdout, no_graphics_message.c_str());
        give_up_graphics();
    }
    max_x = getmaxx();
    max_y = getmaxy();
    world_width = 10.0f;
    set_world_window();
}

void set_world_window() {
    int16_t xasp, yasp;
    getaspectratio(&xasp, &yasp);
    // Dividend max_y * width, then * yasp; divisor max_x * xasp; rounded once to float.
    world_height = float((extended(max_y) * world_width * yasp) / (extended(max_x) * xasp));
    scale_x = float(extended(max_x) / world_width);
    scale_y = float(extended(max_y) / world_height);
}

int16_t world_to_screen_x(float x) { return low_16_bits(extended(x) * scale_x + 0.5f); }

int16_t world_to_screen_y(float y) { return int16_t(max_y - low_16_bits(extended(y) * scale_y + 0.5f)); }

void world_moveto(float x, float y) {
    pen_x = world_to_screen_x(x);
    pen_y = world_to_screen_y(y);
    moveto(pen_x, pen_y);
}

void world_lineto(float x, float y) {
    const int16_t ox = pen_x, oy = pen_y;
    pen_x = world_to_screen_x(x);
    pen_y = world_to_screen_y(y);
    line(ox, oy, pen_x, pen_y);
    moveto(pen_x, pen_y);
}

void close_graphics() {
    getch();
    closegraph();
    if (graphresult() != graphics_ok) give_up_graphics();
}
