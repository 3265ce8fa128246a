#pragma once
#include <memory>
#include <string>

#include "platform/display/display.h"

// The display in the terminal on standard output: its alternate screen with the cursor
// hidden, left again when the display closes or the program ends in any way. The
// framebuffer is shown in sixel graphics where the terminal has them, else in braille
// cells (ASCII where the terminal is not written UTF-8). The key comes from standard
// input, or from the controlling terminal when standard input is not a terminal.
// Null, with the reason, when the terminal is not usable.
// Whether the terminal display can open: standard output is a terminal that takes
// escape sequences (TERM set and not "dumb"); false with the reason when not.
bool terminal_usable(std::string& reason);
std::unique_ptr<display> open_terminal_display(std::string& reason);
