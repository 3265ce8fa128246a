#pragma once
#include <memory>
#include <string>

#include "platform/raster/framebuffer.h"
#include "platform/settings.h"

// Where the framebuffer is shown: a window or the terminal. The graphics core owns the
// framebuffer; it calls figure_grew() every few thousand lines while the figure is drawn,
// wait_key() once when it is complete, and destroys the display when graphics closes.
class display {
public:
    virtual ~display() = default;
    // The figure grew: show it as it is now if the display's clock says it is time, and
    // handle the display's events.
    virtual void figure_grew(const framebuffer& fb) = 0;
    // Shows the finished figure and waits for one key; returns its code.
    virtual int wait_key(const framebuffer& fb) = 0;
    // Why the display went away before the figure was complete (the user closed the
    // window, the display's connection broke), in code page 866; null while it is there.
    virtual const char* gone() const { return nullptr; }
};

// The one place that chooses the display. Returns null with `reason` empty when the
// settings ask for none or detection finds none; null with a reason when the display
// asked for cannot be opened.
std::unique_ptr<display> open_display(const platform_settings& settings, const framebuffer& fb, std::string& reason);
