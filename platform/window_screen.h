#pragma once
#include <memory>
#include <string>

#include "platform/screen_driver.h"

// A desktop window, through SDL2, titled with the program's name, that shows the
// framebuffer pixel for pixel: at the largest whole zoom that fits the display, scaled
// nearest-neighbour and letterboxed when resized. Closing it while the figure is drawn
// ends the program with status 0; closing it while it waits counts as the key.
// Null, with the reason, when SDL's video cannot start (no display) or refuses the size.
std::unique_ptr<screen_driver> open_window_screen(const framebuffer& fb, std::string& reason);
