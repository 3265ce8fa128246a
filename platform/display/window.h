#pragma once
#include <memory>
#include <string>

#include "platform/display/display.h"

// A desktop window, through SDL2, titled with the program's name, that shows the
// framebuffer pixel for pixel: at the largest whole zoom that fits the display, scaled
// nearest-neighbour and letterboxed when resized. Closing it while the figure is drawn
// ends the program with status 0; closing it while it waits counts as the key.
// Null, with the reason, when SDL's video cannot start (no display) or refuses the size.
// The window and SDL2 are a part of their own (window.cpp), loaded by the programs' copy
// of open_window (window_loader.cpp) on its first call, so that a run without a window
// loads neither; the reason then also says when the part cannot be loaded.
std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason);

// Whether a window may open: a display is named (DISPLAY, WAYLAND_DISPLAY) or SDL's video
// driver chosen (SDL_VIDEODRIVER). Where none is, detection does not load the part.
bool window_may_open();

// The part's entry, found by this name: open_window of the part, its result released.
extern "C" display* open_window_part(const framebuffer& fb, std::string& reason);
