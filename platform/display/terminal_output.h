#pragma once
#include <string_view>

// Output to the terminal on standard output that never holds the program up for long:
// what the terminal does not take within a bound (its output stopped by Ctrl-S, a
// pseudo-terminal that nobody reads) is dropped, and the next output first ends the
// sixel picture or control sequence that the drop may have left open.

// The terminal opened anew, non-blocking, so that standard output's own mode, which the
// shell shares, stays as it is; standard output itself where it cannot be.
void open_terminal_output();
// Writes until the terminal has taken it all, or has taken nothing for half a second;
// false when it was cut short.
bool write_to_terminal(std::string_view bytes);
// Whether the terminal takes output now; and its descriptor, for poll().
bool terminal_takes_output();
int terminal_output_descriptor();
// For the program's end, async-signal-safe and bounded to some half a second: where the
// terminal takes nothing, its output is restarted (as after Ctrl-S) and what it has not
// shown yet is discarded, so that these bytes reach it.
void write_to_terminal_at_the_end(std::string_view bytes);
void close_terminal_output();
