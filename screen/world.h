#pragma once
#include <cstdint>

#include "platform/graphics.h"
#include "screen/bits.h"
#include "screen/float_pairs.h"

// The world window and the pen. World x runs 0 to world_width (10) to the right, y 0 to
// world_height upward; one world unit is equally long across and up the physical screen.
// Reals are stored as float and evaluated with a 64-bit mantissa (extended) in the order
// written, so that every program draws the same pixels on every compiler.

extern int16_t max_x, max_y;  // greatest pixel x and y
// Pixel where the last pen move or line made on the platform ended, set by the pen alone.
// Each drawing thread has its own pen; the window's variables are shared and stay fixed
// while the figure is drawn.
extern constinit thread_local int16_t pen_x, pen_y;
extern float world_width, world_height;
extern float scale_x, scale_y;  // pixels per world unit, across and upward

// Enters graphics and fixes the window; on failure writes the message and a reason and
// ends the program with status 1.
void open_graphics();
void set_world_window();

// round(v * scale + 0.5) toward zero, kept to its low 16 bits. Values with no 64-bit
// integer (NaN, infinities, |v| >= 2^63) give 0 in x and max_y in y, as if they were -2^63.
int16_t world_to_screen_x(float x);
int16_t world_to_screen_y(float y);

struct world_point {
    float x, y;
};
struct pixel {
    int16_t x, y;
};

// The pen's calls: each moves the pen to the point, and the platform is told in runs
// (below): a line from the pen's pixel, a move where the pen goes to another point. Inline,
// as the recursions make billions of them.
inline void world_moveto(float x, float y);
inline void world_lineto(float x, float y);

// The whole pen of this thread, so that a piece of the figure drawn on another thread
// starts with the pen that this one has now.
struct pen_state {
    int16_t x, y;
    float world_x, world_y;  // the world point the pixel was mapped from
};
pen_state current_pen();
void set_pen(const pen_state& pen);

// Waits for a key, leaves graphics and ends the program: with status 0, or 1 if the figure
// could not be written.
[[noreturn]] void close_graphics();

// The world point the pen is at, a signalling NaN, which no point is, when there is none
// under the current window: a piece of a curve starts where the previous piece ended, and
// its world_moveto then finds the pen there.
extern constinit thread_local world_point pen_world;

// world_to_screen_x(p.x) and world_to_screen_y(p.y) at once: in doubles, exact where both
// sums lie below 2^31 (docs/design.md, "The mapping's double path"), else each apart.
// `scales` is double_pair{scale_x, scale_y}, widened once by a caller that maps many points.
pixel world_to_screen_apart(world_point p);
inline pixel world_to_screen(world_point p, double_pair scales) {
    int32_pair truncated;
    if (truncated_below_2_31(widened(float_pair{p.x, p.y}) * scales + 0.5, truncated)) [[likely]]
        return {int16_t(truncated[0]), int16_t(max_y - int16_t(truncated[1]))};
    return world_to_screen_apart(p);
}

// The pen's moves and lines are kept in this thread's run, world points alone, so that the
// recursion makes no call for them and keeps its values in registers; the run is mapped and
// made on the platform, in call order, by draw_pen_run(): when it is full, when the pen is
// read or set, when graphics is opened, and when a figure or a piece of it ends
// (draw_figure), before the figure is written (docs/design.md, "The pen's run").
struct pen_run {
    static constexpr unsigned room = 256;
    unsigned kept;
    world_point points[room];
    bool lines[room];  // a line to the point, else a move
};
extern constinit thread_local pen_run pen_steps;
// Maps the run's points and makes its calls; pen_x and pen_y are then the last one's pixel.
void draw_pen_run();

inline void keep_pen_step(world_point to, bool line_to) {
    pen_run& run = pen_steps;
    const unsigned i = run.kept;
    run.points[i] = to;
    run.lines[i] = line_to;
    run.kept = i + 1;
    if (i + 1 == pen_run::room) [[unlikely]]
        draw_pen_run();
}

// A move to the point the pen is at keeps no step: the platform keeps no position. The bits
// are compared, which is exact for zeros and NaN too, as either maps to the same pixel
// whatever its sign or payload.
inline void world_moveto(float x, float y) {
    if (selfsim::bit_cast<uint64_t>(world_point{x, y}) != selfsim::bit_cast<uint64_t>(pen_world)) {
        pen_world = {x, y};
        keep_pen_step({x, y}, false);
    }
}

inline void world_lineto(float x, float y) {
    pen_world = {x, y};
    keep_pen_step({x, y}, true);
}
