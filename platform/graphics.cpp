#include "platform/graphics.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/framebuffer.h"
#include "platform/output_file.h"
#include "platform/png_writer.h"
#include "platform/rasterizer.h"
#include "platform/screen_driver.h"
#include "platform/settings.h"
#include "platform/svg_writer.h"

namespace {

constexpr uint8_t drawing_colour = 15;
// How often a screen sees the growing figure; the screen then looks at its own clock.
constexpr unsigned lines_per_screen_update = 4096;
constexpr int16_t builtin_driver = 1;

struct graphics_state {
    platform_settings settings;
    bool settings_read = false;
    int16_t result = graphics_ok;
    std::string reason;

    std::unique_ptr<framebuffer> fb;
    std::unique_ptr<screen_driver> screen;
    output_file file;
    std::optional<svg_writer> svg;
    // The current position, x in the low half and y in the high one: moveto() comes with
    // every line, and sets it in one store.
    uint32_t current = 0;
    unsigned lines_until_update = lines_per_screen_update;
    // The framebuffer when nothing but it takes the lines (no SVG, no screen), else null:
    // then line() has nothing to decide. Else, the framebuffer when a screen shows it and
    // there is no SVG: then line() has only the screen's count to keep.
    framebuffer* lines_only = nullptr;
    framebuffer* lines_shown = nullptr;
};

graphics_state g;

void fail(int16_t code, std::string reason) {
    g.result = code;
    g.reason = std::move(reason);
}

const platform_settings& settings() {
    if (!g.settings_read) {
        g.settings = read_settings();
        g.settings_read = true;
    }
    return g.settings;
}

void release() {
    g.lines_only = g.lines_shown = nullptr;
    g.svg.reset();
    g.file.discard();
    g.screen.reset();
    g.fb.reset();
}

// Every few thousand lines the screen sees the growing figure.
void count_for_screen() {
    if (--g.lines_until_update != 0) return;
    g.lines_until_update = lines_per_screen_update;
    g.screen->drawing(*g.fb);
}

// A line with an SVG to feed besides the framebuffer; out of line() so that the common
// cases save no registers for it.
[[gnu::noinline]] void line_to_all(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    draw_line(*g.fb, x1, y1, x2, y2, drawing_colour);
    g.svg->segment(x1, y1, x2, y2);
    if (g.screen) count_for_screen();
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
        if (g.result == graphics_ok) fail(graphics_not_detected, "no such graphics driver");
        return;
    }
    const platform_settings& s = settings();
    try {
        g.fb = std::make_unique<framebuffer>(s.width, s.height);
    } catch (const std::bad_alloc&) {
        fail(graphics_no_memory, "not enough memory for a " + std::to_string(s.width) + "x" +
                                     std::to_string(s.height) + " screen: set a smaller SELFSIM_SIZE");
        return;
    }
    std::string reason;
    if (s.format != output_format::none && !g.file.open(s.output_path, reason)) {
        release();
        fail(graphics_io_error, reason);
        return;
    }
    g.screen = open_screen(s, *g.fb, reason);
    if (!g.screen && !reason.empty()) {
        release();
        fail(graphics_not_detected, reason);
        return;
    }
    if (!g.screen && s.format == output_format::none) {
        release();
        fail(graphics_not_detected,
             s.driver == driver_choice::none
                 ? "SELFSIM_DRIVER=none shows nothing and SELFSIM_OUTPUT is not set: set it to a .png or .svg file"
                 : "no display and no terminal to draw on: set SELFSIM_OUTPUT to a .png or .svg file");
        return;
    }
    if (s.format == output_format::svg) g.svg.emplace(g.file.stream(), s.width, s.height);
    g.lines_only = g.svg || g.screen ? nullptr : g.fb.get();
    g.lines_shown = g.svg || !g.screen ? nullptr : g.fb.get();
    g.current = 0;
}

int16_t graphresult() {
    const int16_t r = g.result;
    g.result = graphics_ok;
    return r;
}

const char* graphics_failure_reason() { return g.reason.c_str(); }

int16_t getmaxx() { return g.fb ? int16_t(g.fb->width - 1) : 0; }
int16_t getmaxy() { return g.fb ? int16_t(g.fb->height - 1) : 0; }

void getaspectratio(int16_t* xasp, int16_t* yasp) {
    *xasp = 10000;
    *yasp = 10000;
}

void moveto(int16_t x, int16_t y) { g.current = uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (g.lines_only) {
        draw_line(*g.lines_only, x1, y1, x2, y2, drawing_colour);
    } else if (g.lines_shown) {
        draw_line(*g.lines_shown, x1, y1, x2, y2, drawing_colour);
        count_for_screen();
    } else if (g.fb) {
        line_to_all(x1, y1, x2, y2);
    }
}

void closegraph() {
    if (!g.fb) return;
    // The screen goes first, so that a failure to write is reported on the restored terminal.
    g.screen.reset();
    const platform_settings& s = settings();
    if (s.format != output_format::none) {
        const bool written = g.svg ? g.svg->finish() : write_png(*g.fb, g.file.stream());
        const int write_error = errno;
        std::string reason;
        if (!written)
            fail(graphics_io_error, s.output_path + ": cannot write the figure: " + std::strerror(write_error));
        else if (!g.file.commit(reason))
            fail(graphics_io_error, reason);
    }
    release();
}

bool graphics_is_open() { return g.fb != nullptr; }

int graphics_wait_key() { return g.screen ? g.screen->wait_key(*g.fb) : 0; }
