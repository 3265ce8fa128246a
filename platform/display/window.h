#pragma once
#include <memory>
#include <string>

#include "platform/display/display.h"

// A desktop window, through SDL2, titled with the program's name, that shows the
// framebuffer pixel for pixel: at the largest whole zoom that fits the display, scaled
// nearest-neighbour and letterboxed when resized. The window gone while the figure is
// drawn (closed by the user, destroyed by another program, its display's connection
// lost) is reported by gone(); gone while it waits, it counts as the key.
// Null, with the reason, when SDL's video cannot start (no display, or one that does not
// answer within 2 s) or refuses the size.
std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason);
