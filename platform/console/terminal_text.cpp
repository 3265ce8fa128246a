/*
 * Converts code page 866 messages to the terminal's encoding and words errno values for the user.
 * The codeset is looked up once and shared by the conversion and terminal_is_utf8, so the two
 * agree.
 */
#include "platform/console/terminal_text.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/console/codepage.h"

namespace {

const std::string& terminal_codeset() {
    static const std::string codeset = [] {
        // Without a locale set the codeset would be the C locale's ASCII. Only LC_CTYPE is taken
        // from the environment, so this call leaves number formatting alone.
        std::setlocale(LC_CTYPE, "");
        return std::string(nl_langinfo(CODESET));
    }();
    return codeset;
}

}  // namespace

std::string terminal_text(const char* text) { return cp866_to(text, terminal_codeset()); }

std::string error_text(int error) {
    switch (error) {
    case ENOENT:
        // cp866() returns a temporary that lives until the full expression ends, so its pointer
        // stays valid during the call.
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
        // The system's text is not code page 866: terminal_text would turn its non-ASCII bytes
        // into wrong letters.
        return std::strerror(error);
    }
}

bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
