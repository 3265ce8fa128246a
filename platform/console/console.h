#pragma once
#include <cstdio>

// The text console of the dialogue. Texts are in code page 866 (platform/console/codepage.h) and
// are written in the terminal's encoding: the locale's codeset, UTF-8 for the C locale.

// Clears the terminal and homes the cursor when standard output is one; else nothing.
void clrscr();
// Writes the text to the stream and flushes it. When standard output cannot take it
// (closed, a broken pipe, a full device) the program ends with a message and status 1.
void console_print(FILE* stream, const char* text);
// True when the terminal is written UTF-8: its codeset is UTF-8, or the C locale's ASCII.
bool terminal_is_utf8();
