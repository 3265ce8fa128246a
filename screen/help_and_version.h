#pragma once

// The two arguments that every program answers as GNU programs do, before its settings
// are judged and before its first question. Any other argument is ignored, and told so.

struct program_texts {
    const char* name;  // as installed, and the name of its manual page
    const char* purpose;  // code page 866: what it draws, lines ending in '\n'
    const char* questions;  // code page 866: its questions and the answers taken, likewise
};

// With "--help" or "--version" among the arguments before any "--" (the first of the two
// counts), writes the help or the version on standard output and ends the program with
// status 0, or 1 when standard output cannot take it. Otherwise the other arguments are
// told on standard error, with a pointer to --help, once the screen is cleared (clrscr()),
// and the program goes on.
void answer_help_or_version(int argc, char** argv, const program_texts& program);
