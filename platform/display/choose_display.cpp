#include "platform/display/display.h"
#include "platform/display/terminal_display.h"
#include "platform/display/window.h"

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
        if (std::string no_window; auto window = open_window(fb, no_window)) return window;
        if (std::string no_terminal; auto terminal = open_terminal_display(no_terminal)) return terminal;
        break;
    case driver_choice::none:
        break;
    }
    return nullptr;
}
