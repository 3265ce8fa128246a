#pragma once
#include <cstdint>

#include "platform/graphics.h"
#include "screen/float_pairs.h"

// The world window and the pen. World x runs 0 to world_width (10) to the right, y 0 to
// world_height upward; one world unit is equally long across and up the physical screen.
// Reals are stored as float and evaluated with a 64-bit mantissa (extended) in the order
// written, so that every program draws the same pixels on every compiler.

extern int16_t max_x, max_y;  // greatest pixel x and y
// Pixel where the last pen move or line ended, set by the pen alone. Each drawing thread
// has its own pen; the window's variables are shared and stay fixed while the figure is drawn.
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

void world_moveto(float x, float y);
void world_lineto(float x, float y);

struct world_point {
    float x, y;
};
struct pixel {
    int16_t x, y;
};

// The world point that the pen's pixel was mapped from, NaN when there is none under the
// current window: a piece of a curve starts where the previous piece ended, and its
// world_moveto then finds the pixel already mapped.
extern constinit thread_local world_point pen_world;

// world_to_screen_x(p.x) and world_to_screen_y(p.y) at once, for the scales and max_y
// given: in doubles, exact where both sums lie below 2^31 (docs/design.md, "The mapping's
// double path"), else each apart as those two map it.
pixel world_to_screen_apart(world_point p, double_pair scale, int16_t top);
inline pixel world_to_screen(world_point p, double_pair scale, int16_t top) {
    int32_pair truncated;
    if (truncated_below_2_31(widened(float_pair{p.x, p.y}) * scale + 0.5, truncated)) [[likely]]
        return {int16_t(truncated[0]), int16_t(top - int16_t(truncated[1]))};
    return world_to_screen_apart(p, scale, top);
}

// The pen through a run of moves and lines, kept in registers until end(): each call does
// what world_moveto or world_lineto does, and the platform sees the same calls. The
// window's variables are read once: they stay fixed while the figure is drawn.
class pen_run {
public:
    pen_run() : at_{pen_x, pen_y}, point_(pen_world) {}

    void move_to(world_point p) {
        if (p.x != point_.x || p.y != point_.y) at_ = world_to_screen(p, scale_, top_), point_ = p;
        moveto(at_.x, at_.y);
    }
    // world_moveto(p) for the point p of the last line_to, whose pixel the pen has.
    void move_to_pen() const { moveto(at_.x, at_.y); }
    void line_to(world_point p) {
        const pixel from = at_;
        at_ = world_to_screen(p, scale_, top_), point_ = p;
        line(from.x, from.y, at_.x, at_.y);
        moveto(at_.x, at_.y);
    }
    // The pen left where the run is.
    void end() const { pen_x = at_.x, pen_y = at_.y, pen_world = point_; }

private:
    const double_pair scale_ = {scale_x, scale_y};
    const int16_t top_ = max_y;
    pixel at_;
    world_point point_;
};

// The whole pen of this thread, so that a piece of the figure drawn on another thread
// starts with the pen that this one has now.
struct pen_state {
    int16_t x, y;
    float world_x, world_y;  // the world point the pixel was mapped from
};
pen_state current_pen();
void set_pen(const pen_state& pen);

// Waits for a key, leaves graphics; ends the program with status 1 if the figure could
// not be written.
void close_graphics();
