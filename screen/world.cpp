#include "screen/world.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/dialogue.h"
#include "platform/graphics.h"
#include "screen/extended_precision.h"

int16_t max_x, max_y;
constinit thread_local int16_t pen_x, pen_y;
float world_width, world_height;
float scale_x, scale_y;

// No point: a signalling NaN, which arithmetic never yields (its NaNs are quiet) and no
// answer is, so that no world point's bits match it, NaN points included.
constexpr world_point no_point = {std::numeric_limits<float>::signaling_NaN(),
                                  std::numeric_limits<float>::signaling_NaN()};
constinit thread_local world_point pen_world = no_point;
constinit thread_local pen_run pen_steps = {};

namespace {

constexpr auto no_graphics_message = cp866("\nГрафика не инициализирована!\n");

[[noreturn]] void give_up_graphics() {
    std::fprintf(stderr, "%s\n", graphics_failure_reason());
    end_program(1);
}

// v * scale + 0.5 evaluated in extended precision and truncated toward zero, or -2^63
// where that has no 64-bit integer (NaN, infinities, magnitudes from 2^63), as the x87
// gives it. Exact through doubles below 2^51 (docs/design.md, "The mapping's double path").
int64_t mapped(float v, float scale) {
    const double p = double(v) * double(scale);
    if (std::fabs(p) < 0x1p51) return int64_t(p + 0.5);
    const extended sum = extended(v) * scale + 0.5f;
    return sum > -0x1p63 && sum < 0x1p63 ? int64_t(sum) : INT64_MIN;
}

int16_t low_16_bits(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }

}  // namespace

void open_graphics() {
    draw_pen_run();  // under the window its points were given in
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
    pen_world = no_point;
}

int16_t world_to_screen_x(float x) { return low_16_bits(mapped(x, scale_x)); }

int16_t world_to_screen_y(float y) { return int16_t(max_y - low_16_bits(mapped(y, scale_y))); }

pixel world_to_screen_apart(world_point p) { return {world_to_screen_x(p.x), world_to_screen_y(p.y)}; }

void draw_pen_run() {
    pen_run& run = pen_steps;
    const unsigned kept = run.kept;
    run.kept = 0;
    const double_pair scales = widened(float_pair{scale_x, scale_y});
    pixel mapped_to[pen_run::room];
    for (unsigned i = 0; i < kept; ++i) mapped_to[i] = world_to_screen(run.points[i], scales);
    pixel at = {pen_x, pen_y};
    for (unsigned i = 0; i < kept; ++i) {
        const pixel to = mapped_to[i];
        if (run.lines[i])
            line(at.x, at.y, to.x, to.y);
        else
            moveto(to.x, to.y);
        at = to;
    }
    pen_x = at.x, pen_y = at.y;
}

pen_state current_pen() {
    draw_pen_run();
    return {pen_x, pen_y, pen_world.x, pen_world.y};
}

void set_pen(const pen_state& pen) {
    draw_pen_run();
    pen_x = pen.x;
    pen_y = pen.y;
    pen_world = {pen.world_x, pen.world_y};
}

void close_graphics() {
    getch();
    closegraph();
    if (graphresult() != graphics_ok) give_up_graphics();
    end_program(0);
}
