#include "platform/console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/codepage.h"
#include "platform/base/undo_on_exit.h"

namespace {

const std::string& terminal_codeset() {
    static const std::string codeset = [] {
        std::setlocale(LC_CTYPE, "");
        return std::string(nl_langinfo(CODESET));
    }();
    return codeset;
}

// The last byte the dialogue wrote on standard output, '\n' before any.
char last_written = '\n';

}  // namespace

bool terminal_takes_escapes() {
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

void clear_text_screen() {
    if (!isatty(STDOUT_FILENO) || !terminal_takes_escapes()) return;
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
    if (stream == stdout && !converted.empty()) last_written = converted.back();
    if ((std::fflush(stream) == 0 && !std::ferror(stream)) || stream != stdout) return;
    const int error = errno;
    const std::string reason =
        terminal_text(cp866("стандартный вывод: не удаётся записать диалог: ").c_str()) + error_text(error) + "\n";
    std::fputs(reason.c_str(), stderr);
    end_program(1);
}

std::string terminal_text(const char* text) { return cp866_to(text, terminal_codeset()); }

std::string error_text(int error) {
    switch (error) {
    case ENOENT:
        return terminal_text(cp866("нет такого файла или папки").c_str());
    case ENOTDIR:
        return terminal_text(cp866("часть пути не папка").c_str());
    case EISDIR:
        return terminal_text(cp866("это папка").c_str());
    case EACCES:
        return terminal_text(cp866("нет прав доступа").c_str());
    case EPERM:
        return terminal_text(cp866("действие не разрешено").c_str());
    case EROFS:
        return terminal_text(cp866("файловая система только для чтения").c_str());
    case ENOSPC:
        return terminal_text(cp866("на устройстве не осталось места").c_str());
    case EDQUOT:
        return terminal_text(cp866("исчерпана дисковая квота").c_str());
    case EPIPE:
        return terminal_text(cp866("читающая сторона канала закрыта").c_str());
    case EBADF:
        return terminal_text(cp866("поток закрыт").c_str());
    case EMFILE:
        return terminal_text(cp866("открыто слишком много файлов").c_str());
    case ENAMETOOLONG:
        return terminal_text(cp866("слишком длинное имя файла").c_str());
    case ENOMEM:
        return terminal_text(cp866("не хватает памяти").c_str());
    case EIO:
        return terminal_text(cp866("ошибка ввода-вывода").c_str());
    default:
        return std::strerror(error);
    }
}

void end_dialogue_line() {
    if (last_written != '\n' && !isatty(STDIN_FILENO)) console_print(stdout, "\n");
}

bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
