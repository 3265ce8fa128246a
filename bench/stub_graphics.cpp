// A stand-in for platform/graphics.h under a whole program, for the bench: a screen of
// SELFSIM_SIZE (640 x 480 unless set) whose line() does nothing, the floor that the
// recursion and the mapping set. Built with RECORD_LINES, line() keeps its end points
// instead, and closegraph() writes them to SELFSIM_OUTPUT as int16_t x1, y1, x2, y2 each.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics.h"
#include "platform/settings.h"

namespace {
int width = 640, height = 480;
#ifdef RECORD_LINES
std::vector<int16_t> recorded;
#endif
}  // namespace

void detectgraph(int16_t* driver, int16_t* mode) { *driver = 1, *mode = 0; }
void initgraph(int16_t*, int16_t*, const char*) {
    if (const char* size = std::getenv("SELFSIM_SIZE")) parse_size(size, width, height);
}
int16_t graphresult() { return graphics_ok; }
const char* graphics_failure_reason() { return ""; }
void expect_lines(double) {}
int16_t getmaxx() { return int16_t(width - 1); }
int16_t getmaxy() { return int16_t(height - 1); }
void getaspectratio(int16_t* xasp, int16_t* yasp) { *xasp = 10000, *yasp = 10000; }
void moveto(int16_t, int16_t) {}
void clrscr() { clear_text_screen(); }
int getch() { return 0; }

#ifdef RECORD_LINES
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { recorded.insert(recorded.end(), {x1, y1, x2, y2}); }

void closegraph() {
    const char* path = std::getenv("SELFSIM_OUTPUT");
    FILE* out = path ? std::fopen(path, "wb") : nullptr;
    if (!out || std::fwrite(recorded.data(), sizeof recorded[0], recorded.size(), out) != recorded.size() ||
        std::fclose(out) != 0) {
        std::perror(path ? path : "SELFSIM_OUTPUT is not set");
        std::exit(1);
    }
}
#else
void line(int16_t, int16_t, int16_t, int16_t) {}
void closegraph() {}
#endif
