#pragma once
#include <cstdint>

// The world window and the pen. World x runs 0 to world_width (10) to the right, y 0 to
// world_height upward; one world unit is equally long across and up the physical screen.
// Reals are stored as float and evaluated with a 64-bit mantissa (extended) in the order
// written, so that every program draws the same pixels on every compiler.

extern int16_t max_x, max_y;  // greatest pixel x and y
// Pixel where the last pen move or line ended, set by the pen alone. Each drawing thread
// has its own pen; the window's variables are shared and stay fixed while the figure is drawn.
extern thread_local int16_t pen_x, pen_y;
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
