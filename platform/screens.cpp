#include "platform/screen_driver.h"

std::unique_ptr<screen_driver> open_screen(const platform_settings& settings, const framebuffer&,
                                           std::string& reason) {
    switch (settings.driver) {
    case driver_choice::window:
        reason = "SELFSIM_DRIVER=window: this build has no window screen";
        return nullptr;
    case driver_choice::terminal:
        reason = "SELFSIM_DRIVER=terminal: this build has no terminal screen";
        return nullptr;
    case driver_choice::detect:
    case driver_choice::none:
        break;
    }
    return nullptr;
}
