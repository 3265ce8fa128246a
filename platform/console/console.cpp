#include "platform/console/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/undo_on_exit.h"

namespace {

// The last byte the dialogue wrote on standard output, '\n' before any.
char last_written = '\n';
bool answer_typed_ahead = false;
std::string held_words;

}  // namespace

bool terminal_takes_escapes() {
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

bool terminal_has_braille() {
    const char* term = std::getenv("TERM");
    return terminal_is_utf8() && !(term && std::strcmp(term, "linux") == 0);
}

void hold_words(const std::string& words) { held_words += words; }

void write_held_words() {
    std::fputs(held_words.c_str(), stderr);
    held_words.clear();
}

void clear_text_screen() {
    if (isatty(STDOUT_FILENO) && terminal_takes_escapes()) {
        std::fputs("\x1b[H\x1b[2J", stdout);
        std::fflush(stdout);
    }
    write_held_words();
}

void console_print(FILE* stream, const char* text) {
    // A reader of the dialogue that went away is a write error, reported below, rather
    // than a signal that ends the program without a word.
    static const bool pipe_errors_reported = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)pipe_errors_reported;
    const std::string converted = terminal_text(text);
    std::fwrite(converted.data(), 1, converted.size(), stream);
    if (stream == stdout && !converted.empty()) last_written = converted.back();
    if ((std::fflush(stream) == 0 && !std::ferror(stream)) || stream != stdout) return;
    const int error = errno;
    const std::string reason = say("стандартный вывод: не удаётся записать диалог: ") + error_text(error) + "\n";
    std::fputs(reason.c_str(), stderr);
    end_program(1);
}

void note_answer_typed_ahead(bool typed_ahead) { answer_typed_ahead = typed_ahead; }

void end_dialogue_line() {
    if (last_written != '\n' && (answer_typed_ahead || !isatty(STDIN_FILENO))) console_print(stdout, "\n");
}
