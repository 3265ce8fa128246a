#pragma once
#include <memory>
#include <string>

#include "platform/display/display.h"

// A desktop window, through SDL2, titled with the program's name, that shows the
// framebuffer pixel for pixel: at the largest whole zoom that fits the display, scaled
// nearest-neighbour and letterboxed when resized; below 1x a shown pixel is lit when any
// pixel under it is. The title tells how far the drawing is. Closing it or Esc while the
// figure is drawn stops the drawing; closing it while it waits counts as the key.
// Null, with the reason, when SDL's video cannot start (no display) or refuses the size.
// Whether SDL's video starts here, so that a window could open; connects to the display
// server and leaves again, opening no window. false, with the reason, where it does not.
bool window_reachable(std::string& reason);
std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason);
