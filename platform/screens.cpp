#include "platform/screen_driver.h"
#include "platform/window_screen.h"

std::unique_ptr<screen_driver> open_screen(const platform_settings& settings, const framebuffer& fb,
                                           std::string& reason) {
    switch (settings.driver) {
    case driver_choice::window: {
        auto window = open_window_screen(fb, reason);
        if (!window) reason = "SELFSIM_DRIVER=window: " + reason;
        return window;
    }
    case driver_choice::terminal:
        reason = "SELFSIM_DRIVER=terminal: this build has no terminal screen";
        return nullptr;
    case driver_choice::detect:
        if (std::string no_window; auto window = open_window_screen(fb, no_window)) return window;
        break;
    case driver_choice::none:
        break;
    }
    return nullptr;
}
