#include "platform/base/terminal_text.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

const std::string& terminal_codeset() {
    static const std::string codeset = [] {
        std::setlocale(LC_CTYPE, "");
        return std::string(nl_langinfo(CODESET));
    }();
    return codeset;
}

}  // namespace

std::string terminal_text(const char* text) { return cp866_to(text, terminal_codeset()); }

std::string say(const message_text& message) { return terminal_text(message.bytes); }

std::string error_text(int error) {
    switch (error) {
    case ENOENT:
        return say("нет такого файла или папки");
    case ENOTDIR:
        return say("часть пути не папка");
    case EISDIR:
        return say("это папка");
    case EACCES:
        return say("нет прав доступа");
    case EPERM:
        return say("действие не разрешено");
    case EROFS:
        return say("файловая система только для чтения");
    case ENOSPC:
        return say("на устройстве не осталось места");
    case EDQUOT:
        return say("исчерпана дисковая квота");
    case EPIPE:
        return say("читающая сторона канала закрыта");
    case EBADF:
        return say("поток закрыт");
    case EMFILE:
        return say("открыто слишком много файлов");
    case ENAMETOOLONG:
        return say("слишком длинное имя файла");
    case ENOMEM:
        return say("не хватает памяти");
    case EIO:
        return say("ошибка ввода-вывода");
    default:
        return std::strerror(error);
    }
}

bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
