#include <emscripten.h>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/console/console.h"
#include "platform/display/display.h"
#include "platform/progress/progress.h"

namespace {

// The page's canvas (page_library.js): the pixels shown in the palette's colours with a line
// of status and whether the figure is complete, and the keys pressed since last asked, one
// at a time, -1 when there are none.
// clang-format off
EM_JS(void, page_show, (const uint8_t* pixels, int width, int height, const uint32_t* colours, int colour_count,
                        const char* status, bool complete), {
    Module.page.show(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                     HEAPU32.subarray(colours >> 2, (colours >> 2) + colour_count), UTF8ToString(status), complete);
});
EM_JS(int, page_key, (), { return Module.page.key(); });
// clang-format on

constexpr int esc = 27;
// The growing figure is shown this often; between, the drawing keeps the browser's thread.
constexpr long show_every_ms = 40;
// A key is looked for this often once the figure is complete.
constexpr unsigned key_wait_ms = 20;

class canvas_display : public display {
public:
    explicit canvas_display(const framebuffer& fb) { show(fb, drawing_status({0, 0}), false); }

    bool figure_grew(const framebuffer& fb, const drawing_progress& progress) override {
        if (now_ms() - shown_ms_ < show_every_ms) return true;
        show(fb, drawing_status(progress), false);
        emscripten_sleep(0);  // the browser paints the canvas and takes the keys
        for (int key; (key = page_key()) >= 0;)
            if (key == esc) return false;
        shown_ms_ = now_ms();
        return true;
    }

    int wait_key(const framebuffer& fb) override {
        while (page_key() >= 0) {}  // pressed while the figure was drawn
        show(fb, finished_status(), true);
        for (;;) {
            if (const int key = page_key(); key >= 0) return key;
            emscripten_sleep(key_wait_ms);
        }
    }

private:
    void show(const framebuffer& fb, const std::string& status, bool complete) {
        page_show(fb.pixels.data(), fb.width, fb.height, palette, palette_size, terminal_text(status.c_str()).c_str(),
                  complete);
        shown_ms_ = now_ms();
    }

    long shown_ms_ = 0;
};

}  // namespace

refusal screen_refusal(const platform_settings& settings) {
    return settings.driver == driver_choice::none && settings.format == output_format::none ? no_screen_reason(settings)
                                                                                            : "";
}

refusal no_screen_reason(const platform_settings&) { return say("страница не показывает фигуру и не просит её файла"); }

refusal open_display(const platform_settings& settings, const framebuffer& fb, std::unique_ptr<display>& shown) {
    if (settings.driver != driver_choice::none) shown = std::make_unique<canvas_display>(fb);
    return "";
}
