#include "platform/display/display.h"
#include "platform/display/terminal_display.h"
#include "platform/display/window.h"

#include "platform/console/codepage.h"
#include "platform/console/console.h"

std::string screen_refusal(const platform_settings& settings) {
    std::string reason;
    switch (settings.driver) {
    case driver_choice::window:
        if (!window_reachable(reason)) return "SELFSIM_DRIVER=window: " + reason;
        break;
    case driver_choice::terminal:
        if (!terminal_usable(reason)) return "SELFSIM_DRIVER=terminal: " + reason;
        break;
    case driver_choice::detect:
        if (settings.format == output_format::none && !terminal_usable(reason) &&
            !(window_may_open() && window_reachable(reason)))
            return no_screen_reason(settings);
        break;
    case driver_choice::none:
        if (settings.format == output_format::none) return no_screen_reason(settings);
        break;
    }
    return "";
}

std::string no_screen_reason(const platform_settings& settings) {
    if (settings.driver == driver_choice::none)
        return terminal_text(cp866("SELFSIM_DRIVER=none ничего не показывает, а SELFSIM_OUTPUT не задана: задайте в "
                                   "ней файл .png или .svg")
                                 .c_str());
    return terminal_text(
        cp866("нет ни дисплея, ни терминала, на которых рисовать: задайте в SELFSIM_OUTPUT файл .png или .svg")
            .c_str());
}

std::unique_ptr<display> open_display(const platform_settings& settings, const framebuffer& fb, std::string& reason) {
    switch (settings.driver) {
    case driver_choice::window: {
        auto window = open_window(fb, reason);
        if (!window) reason = "SELFSIM_DRIVER=window: " + reason;
        return window;
    }
    case driver_choice::terminal: {
        auto terminal = open_terminal_display(reason);
        if (!terminal) reason = "SELFSIM_DRIVER=terminal: " + reason;
        return terminal;
    }
    case driver_choice::detect:
        if (window_may_open())
            if (std::string no_window; auto window = open_window(fb, no_window)) return window;
        if (std::string no_terminal; auto terminal = open_terminal_display(no_terminal)) return terminal;
        break;
    case driver_choice::none:
        break;
    }
    return nullptr;
}
