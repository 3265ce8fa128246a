#pragma once
#include <memory>

#include "platform/display/display.h"

// The display in the terminal on standard output: its alternate screen with the cursor
// hidden, left again when the display closes or the program ends in any way. The
// framebuffer is shown in sixel graphics where the terminal has them, else in braille
// cells (ASCII where the terminal is not written UTF-8, or is the Linux text console). The key comes from standard
// input, or from the controlling terminal when standard input is not a terminal.
// Why the terminal display cannot open, empty when it can: standard output is a terminal
// that takes escape sequences (TERM set and not "dumb").
refusal terminal_refusal();
// The display, handed out in `shown`; null, with the refusal, when the terminal is not usable.
refusal open_terminal_display(std::unique_ptr<display>& shown);
