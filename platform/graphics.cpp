#include "platform/graphics.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/display/display.h"
#include "platform/files/output_file.h"
#include "platform/files/png_writer.h"
#include "platform/files/svg_writer.h"
#include "platform/raster/framebuffer.h"
#include "platform/raster/rasterizer.h"
#include "platform/settings.h"
#include "platform/undo_on_exit.h"

namespace {

constexpr uint8_t drawing_colour = 15;
// How often a display sees the growing figure; the display then looks at its own clock.
constexpr unsigned lines_per_display_update = 4096;
constexpr int16_t builtin_driver = 1;

// Where a line goes, chosen once by initgraph: a deep figure makes billions of line() calls.
enum class line_route {
    closed,  // graphics is not open: nothing
    framebuffer,  // the framebuffer alone
    shown,  // the framebuffer, which a display shows
    recorded,  // the framebuffer and the SVG, and the display if there is one
};

struct graphics_state {
    platform_settings settings;
    bool settings_read = false;
    int16_t result = graphics_ok;
    std::string reason;

    std::unique_ptr<framebuffer> fb;
    std::unique_ptr<display> shown_on;
    output_file file;
    std::optional<svg_writer> svg;
    line_route route = line_route::closed;
};

graphics_state graphics;
// Several threads may draw at once: each counts its own lines, and the display is shown
// by one of them at a time.
thread_local unsigned lines_until_update = lines_per_display_update;
std::mutex display_turn;

void fail(int16_t code, std::string reason) {
    graphics.result = code;
    graphics.reason = std::move(reason);
}

const platform_settings& settings() {
    if (!graphics.settings_read) {
        graphics.settings = read_settings();
        graphics.settings_read = true;
    }
    return graphics.settings;
}

void release() {
    graphics.route = line_route::closed;
    graphics.svg.reset();
    graphics.file.discard();
    graphics.shown_on.reset();
    graphics.fb.reset();
}

// The display went away mid-drawing: the program ends, and a script that asked for a
// file learns that it did not get it.
[[noreturn]] void end_unfinished(const char* why) {
    const platform_settings& s = settings();
    if (s.format == output_format::none) end_program(0);
    std::fputs(s.output_path.c_str(), stderr);  // a file name stays as it is
    console_print(stderr, (cp866(": фигура не записана: ").c_str() + std::string(why) + "\n").c_str());
    end_program(1);
}

// Every few thousand lines the display sees the growing figure.
void count_for_display() {
    if (--lines_until_update != 0) return;
    lines_until_update = lines_per_display_update;
    if (!display_turn.try_lock()) return;  // another thread is showing it now
    graphics.shown_on->figure_grew(*graphics.fb);
    if (const char* why = graphics.shown_on->gone()) end_unfinished(why);
    display_turn.unlock();
}

// Out of line(), so that the common routes save no registers for it.
[[gnu::noinline]] void record_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line(*graphics.fb, x1, y1, x2, y2, drawing_colour);
    graphics.svg->segment(x1, y1, x2, y2);
    if (graphics.shown_on) count_for_display();
}

}  // namespace

void detectgraph(int16_t* driver, int16_t* mode) {
    const platform_settings& s = settings();
    if (!s.error.empty()) {
        *driver = graphics_not_detected;
        fail(graphics_not_detected, s.error);
        return;
    }
    *driver = builtin_driver;
    *mode = 0;
}

void initgraph(int16_t* driver, int16_t* mode, const char*) {
    if (*driver == DETECT) detectgraph(driver, mode);
    if (*driver != builtin_driver) {
        if (graphics.result == graphics_ok) fail(graphics_not_detected, "no such graphics driver");
        return;
    }
    const platform_settings& s = settings();
    try {
        graphics.fb = std::make_unique<framebuffer>(s.width, s.height);
    } catch (const std::bad_alloc&) {
        fail(graphics_no_memory, "not enough memory for a " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                     " screen: set a smaller SELFSIM_SIZE");
        return;
    }
    std::string reason;
    if (s.format != output_format::none && !graphics.file.open(s.output_path, reason)) {
        release();
        fail(graphics_io_error, reason);
        return;
    }
    graphics.shown_on = open_display(s, *graphics.fb, reason);
    if (!graphics.shown_on && !reason.empty()) {
        release();
        fail(graphics_not_detected, reason);
        return;
    }
    if (!graphics.shown_on && s.format == output_format::none) {
        release();
        fail(graphics_not_detected,
             s.driver == driver_choice::none
                 ? "SELFSIM_DRIVER=none shows nothing and SELFSIM_OUTPUT is not set: set it to a .png or .svg file"
                 : "no display and no terminal to draw on: set SELFSIM_OUTPUT to a .png or .svg file");
        return;
    }
    if (s.format == output_format::svg) graphics.svg.emplace(graphics.file.stream(), s.width, s.height);
    graphics.route = graphics.svg        ? line_route::recorded
                     : graphics.shown_on ? line_route::shown
                                         : line_route::framebuffer;
}

int16_t graphresult() {
    const int16_t r = graphics.result;
    graphics.result = graphics_ok;
    return r;
}

const char* graphics_failure_reason() { return graphics.reason.c_str(); }

int16_t getmaxx() { return graphics.fb ? int16_t(graphics.fb->width - 1) : 0; }
int16_t getmaxy() { return graphics.fb ? int16_t(graphics.fb->height - 1) : 0; }

void getaspectratio(int16_t* xasp, int16_t* yasp) {
    *xasp = 10000;
    *yasp = 10000;
}

int drawing_threads() {
    if (graphics.route == line_route::recorded) return 1;
    if (settings().threads > 0) return settings().threads;
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 1;
}

void moveto(int16_t, int16_t) {}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const line_route route = graphics.route;
    if (route == line_route::framebuffer) {
        draw_line(*graphics.fb, x1, y1, x2, y2, drawing_colour);
    } else if (route == line_route::shown) {
        draw_line(*graphics.fb, x1, y1, x2, y2, drawing_colour);
        count_for_display();
    } else if (route == line_route::recorded) {
        record_line(x1, y1, x2, y2);
    }
}

int getch() {
    if (!graphics.fb) return console_key();
    return graphics.shown_on ? graphics.shown_on->wait_key(*graphics.fb) : 0;
}

void closegraph() {
    if (!graphics.fb) return;
    // The display goes first, so that a failure to write is reported on the restored terminal.
    graphics.shown_on.reset();
    const platform_settings& s = settings();
    if (s.format != output_format::none) {
        const bool written = graphics.svg ? graphics.svg->finish() : write_png(*graphics.fb, graphics.file.stream());
        const int write_error = errno;
        std::string reason;
        if (!written)
            fail(graphics_io_error, cannot_write(s.output_path, write_error));
        else if (!graphics.file.commit(reason))
            fail(graphics_io_error, reason);
    }
    release();
}
