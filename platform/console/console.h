#pragma once
#include <cstdio>
#include <string>

#include "platform/base/terminal_text.h"  // terminal_text, error_text, terminal_is_utf8

// The text console of the dialogue. Texts are in code page 866 (platform/base/codepage.h) and
// are written in the terminal's encoding: the locale's codeset, UTF-8 for the C locale.

// Whether the terminal takes escape sequences: TERM is set and is not "dumb".
bool terminal_takes_escapes();
// Whether the terminal shows braille: it is written UTF-8, and is not the Linux text
// console (TERM=linux), whose fonts have none.
bool terminal_has_braille();
// Words for the user on standard error, in the terminal's encoding, held while the text
// screen may still be cleared, which would take them away: write_held_words() writes them,
// once, and clear_text_screen() calls it after the clear.
void hold_words(const std::string& words);
void write_held_words();
// Clears the terminal and homes the cursor when standard output is one that takes escape
// sequences; then writes the words held.
// The programs' clrscr() (platform/graphics.h).
void clear_text_screen();
// Writes the text to the stream and flushes it. When standard output cannot take it
// (closed, a broken pipe, a full device) the program ends with a message and status 1.
// Beyond its name: with standard input and output terminals, the last text written on
// standard output, the question, is written again when the program is continued in the
// foreground after a stop (Ctrl-Z, then fg), until the dialogue ends (end_dialogue_line).
void console_print(FILE* stream, const char* text);
// Whether the last answer read from standard input was typed ahead: read from a line that
// the terminal had echoed whole before the last question was written.
void note_answer_typed_ahead(bool typed_ahead);
// The answer line last read was refused, and its question comes again: a page marks the
// line so (platform/web); a terminal needs nothing.
void note_answer_refused();
// Ends the dialogue's last line, before the drawing, when the dialogue's output does not
// end with a line break and the last answer's echo did not end it: the answers were not
// echoed (standard input is no terminal) or the last one was typed ahead. So later output,
// and the shell's prompt, do not glue onto the last question. The question is then no
// longer written again after a stop.
void end_dialogue_line();
