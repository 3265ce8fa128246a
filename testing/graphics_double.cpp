/*
 * Answers the graphics calls without a screen: size and aspect come from a few variables, and
 * moveto() and line() append to one global list or, in the floor variant, do nothing. A test calls
 * fake_mode() first, runs the drawing code and then looks at the list; under a whole program
 * initgraph() takes the size from the environment, and the recorder's closegraph() writes the
 * lines out. Most other calls do nothing or give a fixed answer.
 */
#include "testing/graphics_double.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/settings.h"
#include "platform/dialogue.h"
#include "platform/graphics.h"
#ifdef SELFSIM_COUNT_ROUNDING
#include "screen/extended_precision.h"
#endif

std::vector<graphics_call> graphics_calls;

namespace {
int mode_width = 640, mode_height = 480;
int16_t mode_xasp = 10000, mode_yasp = 10000;
}  // namespace

// Clearing the list keeps one test's calls out of the next one's.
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

void check_graphics_start() {}
void detectgraph(int16_t* driver, int16_t* mode) { *driver = 1, *mode = 0; }
void initgraph(int16_t*, int16_t*, const char*) {
#if defined(GRAPHICS_DOUBLE_FLOOR) || defined(GRAPHICS_DOUBLE_RECORDER)
    // Must run before the program asks for getmaxx() and getmaxy(), which derive from these two;
    // without the variable they keep their values.
    if (const char* size = std::getenv("SELFSIM_SIZE")) parse_size(size, mode_width, mode_height);
#endif
}
int16_t graphresult() { return graphics_ok; }
const char* graphics_failure_reason() { return ""; }
void expect_lines(double) {}
// The largest coordinate, not the width: 640 gives 639.
int16_t getmaxx() { return int16_t(mode_width - 1); }
int16_t getmaxy() { return int16_t(mode_height - 1); }
void getaspectratio(int16_t* xasp, int16_t* yasp) { *xasp = mode_xasp, *yasp = mode_yasp; }
void write_figure() {}
int getch() { return 0; }
int drawing_threads() { return 1; }
void give_up_drawing(const std::string& reason) {
    std::fputs((reason + "\n").c_str(), stderr);
    std::exit(1);
}
bool lines_in_call_order() { return false; }
line_record* new_line_record() { return nullptr; }
void delete_line_record(line_record*) {}
void record_lines_in(line_record*) {}
void end_record_part() {}
void write_recorded(const line_record&, size_t) {}

// Under a whole program the screen is cleared as the platform clears it.
#if defined(GRAPHICS_DOUBLE_FLOOR) || defined(GRAPHICS_DOUBLE_RECORDER)
void clrscr() { clear_text_screen(); }
#else
void clrscr() {}
#endif

// The floor's calls do nothing, so that it measures the recursion and the mapping alone.
#ifdef GRAPHICS_DOUBLE_FLOOR
void moveto(int16_t, int16_t) {}
void line(int16_t, int16_t, int16_t, int16_t) {}
#else
// The unused end is zero, so that equal moves compare equal under the defaulted ==.
void moveto(int16_t x, int16_t y) { graphics_calls.push_back({'M', x, y, 0, 0}); }
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { graphics_calls.push_back({'L', x1, y1, x2, y2}); }
#endif

#ifdef GRAPHICS_DOUBLE_RECORDER
void closegraph() {
    // Four values a line in the machine's byte order: 3 lines make 12 values, 24 bytes.
    std::vector<int16_t> ends;
    for (const graphics_call& c : lines_drawn())
        ends.insert(ends.end(), {int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2)});
    const char* path = std::getenv("SELFSIM_OUTPUT");
    FILE* out = path ? std::fopen(path, "wb") : nullptr;
    // fclose() belongs to the test, since buffered bytes may fail to be written only there. No
    // lines at all give an empty file, not a failure.
    if (!out || std::fwrite(ends.data(), sizeof ends[0], ends.size(), out) != ends.size() || std::fclose(out) != 0) {
        std::perror(path ? path : "SELFSIM_OUTPUT is not set");
        std::exit(1);
    }
}
#elif defined(SELFSIM_COUNT_ROUNDING)
void closegraph() { in_doubles::print_rounding_counts(); }
#else
void closegraph() {}
#endif
