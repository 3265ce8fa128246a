#include <emscripten.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/console/console.h"
#include "platform/display/display.h"
#include "platform/progress/progress.h"
#include "platform/web/instances.h"

namespace {

// The page's canvas (page_library.js): the pixels shown in the palette's colours with a line
// of status, whether the figure is complete and its lines so far; the keys pressed since
// last asked, one at a time, -1 when there are none; the lines that the page's other
// instances drawing the same figure have drawn.
// clang-format off
EM_JS(void, page_show, (const uint8_t* pixels, int width, int height, const uint32_t* colours, int colour_count,
                        const char* status, bool complete, double lines), {
    Module.page.show(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                     HEAPU32.subarray(colours >> 2, (colours >> 2) + colour_count), UTF8ToString(status), complete,
                     lines);
});
EM_JS(int, page_key, (), { return Module.page.key(); });
EM_JS(double, page_lines_elsewhere, (), { return Module.page.elsewhere || 0; });
EM_JS(void, page_refused, (), { if (Module.page.refused) Module.page.refused(); });
// clang-format on

// The growing figure is shown this often, and less often the larger it is, as the page
// is handed a copy of it each time: 40 ms, and 10 ms more for each megapixel.
long show_every_ms(const framebuffer& fb) { return 40 + long(fb.width) * fb.height / 100000; }
// A key is looked for this often once the figure is complete.
constexpr unsigned key_wait_ms = 20;

// The drawing never waits for the browser: it runs in a worker of the page, whose Esc ends
// the worker from outside; so no key is looked for here until the figure is complete, and
// the page gives none pressed before it is shown complete (engine.js).
class canvas_display : public display {
public:
    explicit canvas_display(const framebuffer& fb) { show(fb, drawing_status({0, 0}), false, 0); }

    bool figure_grew(const framebuffer& fb, const drawing_progress& progress) override {
        lines_drawn_here = progress.lines_drawn;
        lines_total_ = progress.lines_total;
        if (now_ms() - shown_ms_ < show_every_ms(fb)) return true;
        drawing_progress whole = progress;
        whole.lines_drawn += page_lines_elsewhere();
        if (whole.lines_total > 0) whole.lines_drawn = std::min(whole.lines_drawn, whole.lines_total);
        show(fb, drawing_status(whole), false, whole.lines_drawn);
        return true;
    }

    int wait_key(const framebuffer& fb) override {
        show(fb, finished_status(), true, lines_total_);
        for (;;) {
            if (const int key = page_key(); key >= 0) return key;
            emscripten_sleep(key_wait_ms);
        }
    }

private:
    void show(const framebuffer& fb, const std::string& status, bool complete, double lines) {
        page_show(fb.pixels.data(), fb.width, fb.height, palette, palette_size, terminal_text(status.c_str()).c_str(),
                  complete, lines);
        shown_ms_ = now_ms();
    }

    long shown_ms_ = 0;
    double lines_total_ = 0;
};

}  // namespace

// The page is the screen that the dialogue is on too.
void note_answer_refused() { page_refused(); }

refusal screen_refusal(const platform_settings& settings) {
    return settings.driver == driver_choice::none && settings.format == output_format::none ? no_screen_reason(settings)
                                                                                            : "";
}

refusal no_screen_reason(const platform_settings&) { return say("страница не показывает фигуру и не просит её файла"); }

refusal open_display(const platform_settings& settings, const framebuffer& fb, std::unique_ptr<display>& shown) {
    if (settings.driver != driver_choice::none) shown = std::make_unique<canvas_display>(fb);
    return "";
}
