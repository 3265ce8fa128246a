#include "platform/display/display.h"

#include <unistd.h>

#include <string>

#include "platform/display/terminal_display.h"
#include "platform/display/window.h"

#include "platform/base/codepage.h"
#include "platform/console/console.h"

refusal screen_refusal(const platform_settings& settings) {
    std::string reason;
    switch (settings.driver) {
    case driver_choice::window:
        if (!window_reachable(reason)) return "SELFSIM_DRIVER=window: " + reason;
        break;
    case driver_choice::terminal:
        if (const refusal refused = terminal_refusal(); !refused.empty()) return "SELFSIM_DRIVER=terminal: " + refused;
        break;
    case driver_choice::detect:
        if (settings.format == output_format::none && !terminal_refusal().empty() &&
            !(window_may_open() && window_reachable(reason)))
            return no_screen_reason(settings);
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
    const std::string advice = say(": задайте в SELFSIM_OUTPUT файл .png или .svg");
    // A terminal that takes no escape sequences is named, with why it is no screen.
    if (isatty(STDOUT_FILENO)) return terminal_refusal() + say(", а дисплея нет") + advice;
    return say("нет ни дисплея, ни терминала, на которых рисовать") + advice;
}

refusal open_display(const platform_settings& settings, const framebuffer& fb, std::unique_ptr<display>& shown) {
    std::string reason;
    switch (settings.driver) {
    case driver_choice::window:
        shown = open_window(fb, reason);
        if (!shown) return "SELFSIM_DRIVER=window: " + reason;
        break;
    case driver_choice::terminal:
        if (const refusal refused = open_terminal_display(shown); !refused.empty())
            return "SELFSIM_DRIVER=terminal: " + refused;
        break;
    case driver_choice::detect:
        // Detection that finds no screen refuses nothing.
        if (window_may_open()) shown = open_window(fb, reason);
        if (!shown) open_terminal_display(shown);
        break;
    case driver_choice::none:
        break;
    }
    return "";
}
