#pragma once
#include <memory>
#include <string>

#include "platform/display/display.h"

// A desktop window, through SDL2, titled with the program's name, that shows the
// framebuffer pixel for pixel: at the largest whole zoom that fits the display, scaled
// nearest-neighbour and letterboxed when resized; below 1x a shown pixel is lit when any
// pixel under it is. The title tells how far the drawing is. Closing it or Esc while the
// figure is drawn stops the drawing; closing it while it waits counts as the key. The keys
// of a terminal count as the window's: standard input's, or where the answers came from a
// pipe or a file the controlling terminal's. It is raw while the window is open, and Esc
// there stops the drawing too. The window destroyed by another program,
// or its display's connection lost, counts as closed.
// Refused, with `shown` left null, when SDL's video cannot start (no display, or one that
// does not answer within 2 s) or refuses the size.
// The window and SDL2 are a part of their own (window.cpp), which the programs' copy of
// open_window and window_reachable (window_loader.cpp) loads on the first call of either,
// so that a run without a window loads neither; the reason then also says when the part
// cannot be loaded. Between the two pass C types alone (window_part.h).
refusal open_window(const framebuffer& fb, std::unique_ptr<display>& shown);
// Whether SDL's video starts here, so that a window could open; connects to the display
// server and leaves again, opening no window. Refused, with the reason, where it does not.
refusal window_reachable();

// Whether a window may open: a display is named (DISPLAY, WAYLAND_DISPLAY) or SDL's video
// driver chosen (SDL_VIDEODRIVER). Where none is, detection does not load the part.
bool window_may_open();

