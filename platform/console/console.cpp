#include "platform/console/console.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The dialogue's last text, a question, in the terminal's encoding: written again when the
// program is continued in the foreground after a stop (Ctrl-Z, then fg), since the stop's
// echo and the shell's words have pushed it away. Only while the dialogue lasts on a
// terminal; the size is 0 while the text changes, so that the handler never sees half of it.
char shown_again[4096];
volatile sig_atomic_t shown_again_size = 0;
bool continue_handled = false, dialogue_over = false;
struct sigaction continue_found;

// Async-signal-safe.
void on_continue(int) {
    const int saved_errno = errno;
    if (shown_again_size > 0 && tcgetpgrp(STDOUT_FILENO) == getpgrp() &&
        write(STDOUT_FILENO, shown_again, size_t(shown_again_size)) < 0) {}
    errno = saved_errno;
}

void show_again_after_a_stop(const std::string& text) {
    if (dialogue_over || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
    if (!continue_handled) {
        struct sigaction sa = {};
        sa.sa_handler = on_continue;
        sa.sa_flags = SA_RESTART;  // the read of the answer goes on
        continue_handled = sigaction(SIGCONT, &sa, &continue_found) == 0;
    }
    shown_again_size = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const size_t size = std::min(text.size(), sizeof shown_again);
    std::memcpy(shown_again, text.data(), size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    shown_again_size = sig_atomic_t(size);
}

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
    if (stream == stdout && !converted.empty()) {
        last_written = converted.back();
        show_again_after_a_stop(converted);
    }
    if ((std::fflush(stream) == 0 && !std::ferror(stream)) || stream != stdout) return;
    const int error = errno;
    const std::string reason = say("стандартный вывод: не удаётся записать диалог: ") + error_text(error) + "\n";
    std::fputs(reason.c_str(), stderr);
    end_program(1);
}

void note_answer_typed_ahead(bool typed_ahead) { answer_typed_ahead = typed_ahead; }

// Weak, so that the page's screen, which the browser build links, gives its own.
[[gnu::weak]] void note_answer_refused() {}

void end_dialogue_line() {
    if (last_written != '\n' && (answer_typed_ahead || !isatty(STDIN_FILENO))) console_print(stdout, "\n");
    dialogue_over = true;
    if (!continue_handled) return;
    shown_again_size = 0;
    sigaction(SIGCONT, &continue_found, nullptr);
    continue_handled = false;
}
