#pragma once
#include <string>

// Keys read from the console, without echo.

// Blocks for one key on the file descriptor and returns its first byte, -1 at end of
// input; the rest of a multi-byte key (an escape sequence, a UTF-8 letter) is read and
// dropped so that it does not reach the shell.
int read_key(int fd);

// Reads the keys typed on the file descriptor since the last look onto `typed`, without
// waiting for them; true when they hold Esc pressed alone, not as the start of a key's
// escape sequence (whose rest is waited for a moment).
bool escape_typed(int fd, std::string& typed);
// How often a display looks for keys typed on the terminal during the drawing, in
// milliseconds: Esc stops it.
constexpr long key_check_ms = 20;

// One key from standard input: in raw mode when it is a terminal, else its next byte;
// 0 at the end of input.
int console_key();
