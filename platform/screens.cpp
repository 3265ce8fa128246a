#include "platform/screen_driver.h"
#include "platform/terminal_screen.h"

std::unique_ptr<screen_driver> open_screen(const platform_settings& settings, const framebuffer&,
                                           std::string& reason) {
    switch (settings.driver) {
    case driver_choice::window:
        reason = "SELFSIM_DRIVER=window: this build has no window screen";
        return nullptr;
    case driver_choice::terminal: {
        auto terminal = open_terminal_screen(reason);
        if (!terminal) reason = "SELFSIM_DRIVER=terminal: " + reason;
        return terminal;
    }
    case driver_choice::detect:
        if (std::string no_terminal; auto terminal = open_terminal_screen(no_terminal)) return terminal;
        break;
    case driver_choice::none:
        break;
    }
    return nullptr;
}
