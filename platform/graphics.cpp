#include "platform/graphics.h"

#include <cerrno>
#include <cstdio>
#include <memory>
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
    unsigned lines_until_update = lines_per_display_update;
};

graphics_state graphics;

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

// Every few thousand lines the display sees the growing figure.
void count_for_display() {
    if (--graphics.lines_until_update != 0) return;
    graphics.lines_until_update = lines_per_display_update;
    graphics.shown_on->figure_grew(*graphics.fb);
}

// Out of line(), so that the common routes save no registers for it.
[[gnu::noinline]] void record_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line(*graphics.fb, x1, y1, x2, y2, drawing_colour);
    graphics.svg->segment(x1, y1, x2, y2);
    if (graphics.shown_on) count_for_display();
}

// Why graphics would not start, as far as can be known before the dialogue: the
// variables, a trial temporary beside the output file, the screen. "" when nothing is
// known against it; the framebuffer's memory and the window opening are found only later.
std::string start_refusal() {
    const platform_settings& s = settings();
    if (!s.error.empty()) return s.error;
    std::string reason;
    if (s.format != output_format::none) {
        output_file trial;
        if (!trial.open(s.output_path, reason)) return reason;
    }
    return screen_refusal(s);
}

}  // namespace

void clrscr() {
    if (const std::string refusal = start_refusal(); !refusal.empty()) {
        console_print(stdout, cp866("\nГрафика не инициализирована!\n").c_str());
        std::fprintf(stderr, "%s\n", refusal.c_str());
        end_program(1);
    }
    clear_text_screen();
}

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
        if (graphics.result == graphics_ok)
            fail(graphics_not_detected, terminal_text(cp866("нет такого графического драйвера").c_str()));
        return;
    }
    const platform_settings& s = settings();
    try {
        graphics.fb = std::make_unique<framebuffer>(s.width, s.height);
    } catch (const std::bad_alloc&) {
        fail(graphics_no_memory, terminal_text(cp866("не хватает памяти для экрана ").c_str()) +
                                     std::to_string(s.width) + "x" + std::to_string(s.height) +
                                     terminal_text(cp866(": задайте SELFSIM_SIZE поменьше").c_str()));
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
        fail(graphics_not_detected, no_screen_reason(s));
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
