#pragma once
// The graphics' state, which the graphics calls (graphics.cpp) and the drawing threads'
// side of them (threaded_drawing.cpp) share; nothing outside platform/ sees it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/refusal.h"
#include "platform/base/settings.h"
#include "platform/display/display.h"
#include "platform/progress/progress.h"
#include "platform/files/output_file.h"
#include "platform/files/svg_writer.h"
#include "platform/raster/framebuffer.h"

// Where a line goes, chosen once by initgraph: a deep figure makes billions of line() calls.
enum class line_route {
    closed,  // graphics is not open: nothing
    framebuffer,  // the framebuffer alone
    shown,  // the framebuffer, which a display or the progress line shows
    recorded,  // the framebuffer and the SVG, and the display or progress line if there is one
};

struct graphics_state {
    platform_settings settings;
    bool settings_read = false;
    int16_t result = 0;  // graphresult()'s code, graphics_ok until a failure
    refusal reason;

    std::unique_ptr<framebuffer> fb;
    std::unique_ptr<display> shown_on;
    output_file file;
    std::optional<svg_writer> svg;
    bool file_pending = false;  // asked for and not yet written
    bool counted = false;  // a display or the progress line sees the lines drawn
    line_route route = line_route::closed;
    double lines_total = 0;  // of the figure, 0 when not known
    std::atomic<int64_t> lines_drawn = 0;  // counted in blocks, by every drawing thread
    std::optional<progress_line> progress_shown;  // on standard error, when there is no screen
};

extern graphics_state graphics;

// The settings, read at the first call.
const platform_settings& settings();

// Where this thread's lines are recorded, when not on the file.
extern constinit thread_local svg_piece* recording;
