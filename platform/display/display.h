#pragma once
#include <memory>
#include <string>

#include "platform/base/refusal.h"
#include "platform/raster/framebuffer.h"
#include "platform/base/settings.h"
#include "platform/progress/progress.h"  // drawing_progress

// Where the framebuffer is shown: a window or the terminal. The graphics core owns the
// framebuffer; it calls figure_grew() about every millisecond while the figure is drawn,
// wait_key() once when it is complete, and destroys the display when graphics closes.
class display {
public:
    virtual ~display() = default;
    // The figure grew: show it as it is now, with how far it is, if the display's clock
    // says it is time, and handle the display's events. false when the user stops the
    // drawing (Esc, or the window closed) or the display is lost; the display is then only
    // destroyed.
    virtual bool figure_grew(const framebuffer& fb, const drawing_progress& progress) = 0;
    // Shows the finished figure and waits for one key; returns its code.
    virtual int wait_key(const framebuffer& fb) = 0;
};

// Why graphics with these settings would have no screen it needs, found before the
// dialogue without opening one (a display server is only connected to); empty when there
// is one, or none is needed: the screen asked for is there, or one is detected, or a
// file is asked for instead.
refusal screen_refusal(const platform_settings& settings);
// The refusal when detection found no screen and no file is asked for.
refusal no_screen_reason(const platform_settings& settings);

// The one place that chooses the display, handed out in `shown`. It is null, and nothing
// refused, when the settings ask for none or detection finds none; a refusal when the
// display asked for cannot be opened.
refusal open_display(const platform_settings& settings, const framebuffer& fb, std::unique_ptr<display>& shown);
