#pragma once
#include <cstddef>
#include <string>

#include "platform/base/codepage.h"

// Texts in the terminal's encoding: the locale's codeset, UTF-8 for the C locale.

// The code page 866 text as console_print writes it, for a message that mixes it with
// names that must stay as they are (files, variables).
std::string terminal_text(const char* text);

// A message of the program's: written in UTF-8 in the source, made code page 866 at
// compile time, which refuses a character outside it or a message over 255 bytes.
struct message_text {
    char bytes[256] = {};
    template <size_t N>
    consteval message_text(const char (&utf8)[N]) {
        static_assert(N <= sizeof bytes, "a message over 255 bytes");
        utf8_to_cp866(utf8, N - 1, bytes);
    }
};
// The message in the terminal's encoding: say("нет прав доступа").
std::string say(const message_text& message);

// What the errno value means, in Russian words of our own whatever the locale's catalogue
// says (a value the programs cannot meet by its number); converted for the terminal.
std::string error_text(int error);
// True when the terminal is written UTF-8: its codeset is UTF-8, or the C locale's ASCII.
bool terminal_is_utf8();
