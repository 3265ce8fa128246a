/*
 * Turns the driver setting into an open screen. A window or terminal asked for by name is the only
 * one tried; detection tries the window first, then the terminal.
 */
#include "platform/screen_driver.h"
#include "platform/terminal_screen.h"
#include "platform/window_screen.h"

std::unique_ptr<screen_driver> open_screen(const platform_settings& settings, const framebuffer& fb,
                                           std::string& reason) {
    switch (settings.driver) {
    case driver_choice::window: {
        auto window = open_window_screen(fb, reason);
        if (!window) reason = "SELFSIM_DRIVER=window: " + reason;
        return window;
    }
    case driver_choice::terminal: {
        auto terminal = open_terminal_screen(reason);
        if (!terminal) reason = "SELFSIM_DRIVER=terminal: " + reason;
        return terminal;
    }
    case driver_choice::detect:
        // The reasons go to local strings, so a failed detection leaves `reason` as the caller
        // passed it.
        if (std::string no_window; auto window = open_window_screen(fb, no_window)) return window;
        if (std::string no_terminal; auto terminal = open_terminal_screen(no_terminal)) return terminal;
        break;
    case driver_choice::none:
        break;
    }
    return nullptr;
}
