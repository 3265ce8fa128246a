#include "platform/graphics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/out_of_memory.h"
#include "platform/base/terminal_text.h"
#include "platform/base/threads.h"
#include "platform/base/undo_on_exit.h"
#include "platform/console/blocking_streams.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/dialogue.h"
#include "platform/files/png_writer.h"
#include "platform/graphics_state.h"
#include "platform/raster/rasterizer.h"

graphics_state graphics;

const platform_settings& settings() {
    if (!graphics.settings_read) {
        graphics.settings = read_settings();
        graphics.settings_read = true;
    }
    return graphics.settings;
}

namespace {

constexpr uint8_t drawing_colour = 15;
// A display sees the growing figure after each block of lines, and then looks at its own
// clock. A block lasts about a millisecond, whatever a line costs (the deepest figure
// makes 32768 calls a line): it starts at one line and is doubled while it takes less,
// halved while it takes much more, up to the most lines that need no clock for it.
constexpr unsigned most_lines_per_look = 4096;
constexpr long block_ns = 1'000'000;
constexpr int16_t builtin_driver = 1;

// Several threads may draw at once: each counts its own lines in its own blocks, and the
// display is shown by one of them at a time.
thread_local unsigned lines_per_look = 1, lines_until_look = 1;
thread_local long block_started_ns = 0;
std::mutex display_turn;

void fail(int16_t code, refusal reason) {
    graphics.result = code;
    graphics.reason = std::move(reason);
}

void release() {
    graphics.route = line_route::closed;
    graphics.progress_shown.reset();
    graphics.file_pending = false;
    graphics.svg.reset();
    graphics.file.discard();
    graphics.shown_on.reset();
    graphics.fb.reset();
}

// The user stopped the drawing: no file, and a script that asked for one learns so.
[[noreturn]] void stop_drawing() {
    if (!graphics.file_pending) {
        graphics.shown_on.reset();
        end_program(0);
    }
    give_up_drawing(say("Рисование прервано: файл ") + graphics.settings.output_path + say(" не записан."));
}

// At the end of each block of lines the display or the progress line sees the growing
// figure. Out of line, so that count_for_display, which every line shown or recorded
// calls, saves no registers and guards no stack for it.
[[gnu::noinline]] void look_at_display() {
    const int64_t drawn = graphics.lines_drawn.fetch_add(lines_per_look, std::memory_order_relaxed) + lines_per_look;
    const long now = now_ns(), took = now - block_started_ns;
    block_started_ns = now;
    if (took < block_ns && lines_per_look < most_lines_per_look)
        lines_per_look *= 2;
    else if (took > 4 * block_ns && lines_per_look > 1)
        lines_per_look /= 2;
    lines_until_look = lines_per_look;
    if (!display_turn.try_lock()) return;  // another thread is showing it now
    const drawing_progress progress = {double(drawn), graphics.lines_total};
    if (graphics.shown_on) {
        if (!graphics.shown_on->figure_grew(*graphics.fb, progress)) stop_drawing();
    } else {
        graphics.progress_shown->update(progress, graphics.svg ? int64_t(ftello(graphics.file.stream())) : -1);
    }
    display_turn.unlock();
}

// Counts a line towards the block.
void count_for_display() {
    if (--lines_until_look == 0) [[unlikely]]
        look_at_display();
}

// The threads that pack and compress a PNG: those the drawing may use, and no more than
// one a CPU, since each further one would only hold memory (the writer also takes no more
// than the image has bands of rows).
int png_threads() {
    const int chosen = settings().threads;
    return chosen > 0 ? std::min(chosen, usable_cpus()) : usable_cpus();
}

// Out of line(), so that the common routes save no registers for it. With an SVG the
// framebuffer is only what a display shows.
[[gnu::noinline]] void record_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (recording)
        recording->segment(x1, y1, x2, y2);
    else
        graphics.svg->segment(x1, y1, x2, y2);
    if (graphics.shown_on) draw_line(*graphics.fb, x1, y1, x2, y2, drawing_colour);
    if (graphics.counted) count_for_display();
}

// Why graphics would not start, as far as can be known before the dialogue: the
// variables, the output file's path (whose folder is held from here on, and a trial
// temporary made in it), the screen. Empty when nothing is known against it; the
// framebuffer's memory and the window opening are found only later.
refusal start_refusal() {
    const platform_settings& s = settings();
    if (!s.error.empty()) return s.error;
    if (s.format != output_format::none)
        if (refusal refused = graphics.file.hold(s.output_path); !refused.empty()) return refused;
    return screen_refusal(s);
}

}  // namespace

void check_graphics_start() {
    end_program_when_memory_runs_out();
    make_streams_blocking();
    if (const refusal refused = start_refusal(); !refused.empty()) {
        write_held_words();
        console_print(stdout, cp866("\nГрафика не инициализирована!\n").c_str());
        std::fprintf(stderr, "%s\n", refused.c_str());
        end_program(1);
    }
}

void clrscr() { clear_text_screen(); }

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
    end_program_when_memory_runs_out();
    if (*driver == DETECT) detectgraph(driver, mode);
    if (*driver != builtin_driver) {
        if (graphics.result == graphics_ok) fail(graphics_not_detected, say("нет такого графического драйвера"));
        return;
    }
    const platform_settings& s = settings();
    try {
        graphics.fb = std::make_unique<framebuffer>(s.width, s.height);
    } catch (const std::bad_alloc&) {
        fail(graphics_no_memory, say("не хватает памяти для экрана ") + std::to_string(s.width) + "x" +
                                     std::to_string(s.height) + say(": задайте SELFSIM_SIZE поменьше"));
        return;
    }
    if (refusal refused = s.format != output_format::none ? graphics.file.open(s.output_path) : ""; !refused.empty()) {
        release();
        fail(graphics_io_error, refused);
        return;
    }
    end_dialogue_line();  // on the screen the dialogue is on, before a terminal display takes another
    if (refusal refused = open_display(s, *graphics.fb, graphics.shown_on); !refused.empty()) {
        release();
        fail(graphics_not_detected, refused);
        return;
    }
    if (!graphics.shown_on && s.format == output_format::none) {
        release();
        fail(graphics_not_detected, no_screen_reason(s));
        return;
    }
    graphics.file_pending = s.format != output_format::none;
    if (s.format == output_format::svg) {
        graphics.svg.emplace(graphics.file.stream(), s.width, s.height);
        std::fputs(svg_size_warning(graphics.lines_total).c_str(), stderr);
    }
    if (!graphics.shown_on && progress_line::wanted()) graphics.progress_shown.emplace();
    graphics.counted = graphics.shown_on || graphics.progress_shown;
    graphics.route = graphics.svg       ? line_route::recorded
                     : graphics.counted ? line_route::shown
                                        : line_route::framebuffer;
}

void expect_lines(double lines) { graphics.lines_total = lines; }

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

void write_figure() {
    graphics.progress_shown.reset();
    if (!graphics.file_pending) return;
    graphics.file_pending = false;
    refusal refused;
    if (graphics.svg)
        graphics.svg->finish();
    else
        refused = write_png(*graphics.fb, graphics.file.stream(), png_threads(), settings().output_path);
    if (refused.empty()) refused = graphics.file.commit();
    if (!refused.empty()) fail(graphics_io_error, refused);
}

int getch() {
    if (!graphics.fb) return console_key();
    write_figure();
    // A figure that could not be written is no figure to wait over: closegraph() says why.
    if (graphics.result != graphics_ok) return 0;
    return graphics.shown_on ? graphics.shown_on->wait_key(*graphics.fb) : 0;
}

void closegraph() {
    if (!graphics.fb) return;
    // The display goes first, so that a failure to write is reported on the restored terminal.
    graphics.shown_on.reset();
    write_figure();
    release();
}
