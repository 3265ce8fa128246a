#pragma once
#include <cstdio>
#include <string>

// The text console of the dialogue. Texts are in code page 866 (platform/console/codepage.h) and
// are written in the terminal's encoding: the locale's codeset, UTF-8 for the C locale.

// Whether the terminal takes escape sequences: TERM is set and is not "dumb".
bool terminal_takes_escapes();
// Clears the terminal and homes the cursor when standard output is one that takes escape
// sequences; else nothing.
// The programs' clrscr() does this after the graphics' checks (platform/graphics.h).
void clear_text_screen();
// Writes the text to the stream and flushes it. When standard output cannot take it
// (closed, a broken pipe, a full device) the program ends with a message and status 1.
void console_print(FILE* stream, const char* text);
// The code page 866 text as console_print writes it, for a message that mixes it with
// names that must stay as they are (files, variables).
std::string terminal_text(const char* text);
// What the errno value means, in Russian for the failures a user meets with files and
// streams, else the system's own words; converted for the terminal.
std::string error_text(int error);
// Ends the dialogue's last line, before the drawing, when the answers were not echoed
// (standard input is no terminal) and the dialogue's output does not end with a line
// break, so that later output does not glue onto the last prompt.
void end_dialogue_line();
// True when the terminal is written UTF-8: its codeset is UTF-8, or the C locale's ASCII.
bool terminal_is_utf8();
