#include "platform/console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/console/codepage.h"
#include "platform/undo_on_exit.h"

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
    if (!isatty(STDOUT_FILENO)) return;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

void console_print(FILE* stream, const char* text) {
    // A reader of the dialogue that went away is a write error, reported below, rather
    // than a signal that ends the program without a word.
    static const bool pipe_errors_reported = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)pipe_errors_reported;
    const std::string converted = cp866_to(text, terminal_codeset());
    std::fwrite(converted.data(), 1, converted.size(), stream);
    if ((std::fflush(stream) == 0 && !std::ferror(stream)) || stream != stdout) return;
    std::fprintf(stderr, "standard output: cannot write the dialogue: %s\n", std::strerror(errno));
    end_program(1);
}

bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
