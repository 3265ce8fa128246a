#pragma once
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/settings.h"

// A screen that shows the framebuffer: a window or the terminal. The graphics core owns
// the framebuffer; it calls drawing() every few thousand lines while the figure grows,
// wait_key() once when it is complete, and destroys the screen when graphics closes.
class screen_driver {
public:
    virtual ~screen_driver() = default;
    // Show the framebuffer as it is now, if the screen's clock says it is time; handle events.
    virtual void drawing(const framebuffer& fb) = 0;
    // Show the finished framebuffer and wait for one key; returns its code.
    virtual int wait_key(const framebuffer& fb) = 0;
};

// The one place that chooses the screen. Returns null with `reason` empty when the
// settings ask for no screen or detection finds none; null with a reason when the screen
// asked for cannot be opened.
std::unique_ptr<screen_driver> open_screen(const platform_settings& settings, const framebuffer& fb,
                                           std::string& reason);
