/*
 * Drawing calls append to one global list, and queries answer from four mode variables, so a test
 * sets a mode, runs the drawing code and compares the list. The remaining calls do nothing or
 * report success. The state outlives a test, so each one has to start with fake_mode, which also
 * empties the list.
 */
#include "tests/fake_graphics.h"

#include "platform/graphics.h"

std::vector<graphics_call> graphics_calls;

namespace {
int16_t mode_width = 640, mode_height = 480, mode_xasp = 10000, mode_yasp = 10000;
}

void fake_mode(int16_t width, int16_t height, int16_t xasp, int16_t yasp) {
    mode_width = width;
    mode_height = height;
    mode_xasp = xasp;
    mode_yasp = yasp;
    graphics_calls.clear();
}

std::vector<graphics_call> lines_drawn() {
    std::vector<graphics_call> lines;
    for (const graphics_call& c : graphics_calls)
        if (c.kind == 'L') lines.push_back(c);
    return lines;
}

void detectgraph(int16_t* driver, int16_t* mode) { *driver = 1, *mode = 0; }
void initgraph(int16_t*, int16_t*, const char*) {}
int16_t graphresult() { return graphics_ok; }
const char* graphics_failure_reason() { return ""; }
void expect_lines(double) {}
// The largest column index, not the width: 640 gives 639.
int16_t getmaxx() { return int16_t(mode_width - 1); }
int16_t getmaxy() { return int16_t(mode_height - 1); }
void getaspectratio(int16_t* xasp, int16_t* yasp) { *xasp = mode_xasp, *yasp = mode_yasp; }
void moveto(int16_t x, int16_t y) { graphics_calls.push_back({'M', x, y, 0, 0}); }
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { graphics_calls.push_back({'L', x1, y1, x2, y2}); }
void closegraph() {}
void clrscr() {}
int getch() { return 0; }
