/*
 * Converts code page 866 text to the codeset of the environment's locale, looked up on first use
 * and kept for the run, and flushes each write at once.
 */
#include "platform/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

const std::string& terminal_codeset() {
    static const std::string codeset = [] {
        std::setlocale(LC_CTYPE, "");
        return std::string(nl_langinfo(CODESET));
    }();
    return codeset;
}

}  // namespace

void clrscr() {
    // Output sent to a file or pipe must not receive the escape bytes below.
    if (!isatty(STDOUT_FILENO)) return;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

void console_print(FILE* stream, const char* text) {
    const std::string converted = cp866_to(text, terminal_codeset());
    std::fwrite(converted.data(), 1, converted.size(), stream);
    std::fflush(stream);
}

bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
