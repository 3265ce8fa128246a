#pragma once
#include <string>

// Texts in the terminal's encoding: the locale's codeset, UTF-8 for the C locale. The window
// part compiles this file too, for its reasons: it calls none of the programs' code.

// The code page 866 text as console_print writes it, for a message that mixes it with
// names that must stay as they are (files, variables).
std::string terminal_text(const char* text);
// What the errno value means, in Russian for the failures a user meets with files and
// streams, else the system's own words; converted for the terminal.
std::string error_text(int error);
// True when the terminal is written UTF-8: its codeset is UTF-8, or the C locale's ASCII.
bool terminal_is_utf8();
