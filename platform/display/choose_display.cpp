/*
 * Decides which screen, if any, the figure gets, from the driver setting. screen_refusal only
 * finds out whether a screen could be had, while open_display opens one and hands it out. A driver
 * named outright is binding, so its refusal comes back prefixed with the setting; detection
 * prefers the window and falls back to the terminal. In both functions an empty refusal means that
 * the program can go on.
 */
#include "platform/display/display.h"

#include <unistd.h>

#include <string>

#include "platform/display/terminal_display.h"
#include "platform/display/window.h"

#include "platform/base/codepage.h"
#include "platform/console/console.h"

namespace {

// What to do where there is no screen.
std::string file_advice() { return say(": задайте в SELFSIM_OUTPUT файл .png или .svg"); }

}  // namespace

refusal screen_refusal(const platform_settings& settings) {
    switch (settings.driver) {
    case driver_choice::window:
        if (const refusal refused = window_reachable(); !refused.empty()) return "SELFSIM_DRIVER=window: " + refused;
        break;
    case driver_choice::terminal:
        if (const refusal refused = terminal_refusal(); !refused.empty()) return "SELFSIM_DRIVER=terminal: " + refused;
        break;
    case driver_choice::detect:
        // An output file or a usable terminal satisfies detection, so the window is probed only
        // when both are lacking.
        if (settings.format != output_format::none || terminal_refusal().empty()) break;
        if (!window_may_open()) return no_screen_reason(settings);
        // A display is named: why no window opens there (its part missing, say) is the news.
        if (const refusal refused = window_reachable(); !refused.empty())
            return refused + "; " + terminal_refusal() + file_advice();
        break;
    case driver_choice::none:
        if (settings.format == output_format::none) return no_screen_reason(settings);
        break;
    }
    return "";
}

refusal no_screen_reason(const platform_settings& settings) {
    if (settings.driver == driver_choice::none)
        return say(
            "SELFSIM_DRIVER=none ничего не показывает, а SELFSIM_OUTPUT не задана: задайте в "
            "ней файл .png или .svg");
    // A terminal that takes no escape sequences is named, with why it is no screen.
    if (isatty(STDOUT_FILENO)) return terminal_refusal() + say(", а дисплея нет") + file_advice();
    return say("нет ни дисплея, ни терминала, на которых рисовать") + file_advice();
}

refusal open_display(const platform_settings& settings, const framebuffer& fb, std::unique_ptr<display>& shown) {
    switch (settings.driver) {
    case driver_choice::window:
        // Success is judged by whether a display was handed out; the terminal case below goes by
        // the refusal's text.
        if (const refusal refused = open_window(fb, shown); !shown) return "SELFSIM_DRIVER=window: " + refused;
        break;
    case driver_choice::terminal:
        if (const refusal refused = open_terminal_display(shown); !refused.empty())
            return "SELFSIM_DRIVER=terminal: " + refused;
        break;
    case driver_choice::detect:
        // Detection that finds no screen refuses nothing.
        if (window_may_open()) open_window(fb, shown);
        // Tried only while shown is still null, so a window that opened is kept. Both refusals are
        // dropped: null with an empty return means drawing without a screen.
        if (!shown) open_terminal_display(shown);
        break;
    case driver_choice::none:
        break;
    }
    return "";
}
