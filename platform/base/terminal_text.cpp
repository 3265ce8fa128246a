/*
 * Turns the program's messages and errno values into text in the terminal's encoding. Everything
 * goes through `terminal_text`, which converts from code page 866 to a codeset that is looked up
 * from the locale at the first use and kept for the rest of the run.
 */
#include "platform/base/terminal_text.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace {

const std::string& terminal_codeset() {
    static const std::string codeset = [] {
        // Only the character type category is taken from the environment; numbers keep their
        // current format, so a locale with a decimal comma does not change how they are read or
        // printed.
        std::setlocale(LC_CTYPE, "");
        // Copied into a string because a later locale call may overwrite what nl_langinfo points
        // to. Later changes of the locale are not noticed.
        return std::string(nl_langinfo(CODESET));
    }();
    return codeset;
}

}  // namespace

// The input must be in code page 866; UTF-8 bytes passed here would each be converted as a
// separate character.
std::string terminal_text(const char* text) { return cp866_to(text, terminal_codeset()); }

std::string say(const message_text& message) { return terminal_text(message.bytes); }

// Our own words for the failures the programs can meet, whatever the locale's catalogue
// says; any other is told by its number.
std::string error_text(int error) {
    // The number comes by value, so the conversions below may change errno without affecting the
    // choice. Each returned text is already converted and must not go through `terminal_text`
    // again.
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
    case EFBIG:
        return say("файл больше, чем разрешено");
    case EIO:
        return say("ошибка ввода-вывода");
    case EPIPE:
        return say("читающая сторона канала закрыта");
    case EBADF:
        return say("поток закрыт или открыт не для этого действия");
    case EMFILE:
        return say("открыто слишком много файлов");
    case ENFILE:
        return say("в системе открыто слишком много файлов");
    case ENAMETOOLONG:
        return say("слишком длинное имя файла или путь к нему");
    case ELOOP:
        return say("символические ссылки замкнуты в круг или их слишком много подряд");
    case EEXIST:
        return say("файл уже есть");
    case ENOTEMPTY:
        return say("папка не пуста");
    case EXDEV:
        return say("файлы на разных файловых системах");
    case EBUSY:
        return say("устройство или файл заняты");
    case ETXTBSY:
        return say("файл занят: это запущенная программа");
    // EWOULDBLOCK is the same number on Linux, so it is covered here and a case of its own would
    // not compile.
    case EAGAIN:
        return say("ресурс временно недоступен");
    case ENOMEM:
        return say("не хватает памяти");
    case EINTR:
        return say("прервано сигналом");
    case EINVAL:
        return say("недопустимое значение");
    case EOPNOTSUPP:
        return say("действие не поддерживается");
    case ENOSYS:
        return say("вызов не поддерживается системой");
    case EOVERFLOW:
        return say("значение не помещается в свой тип");
    case ERANGE:
        return say("значение вне допустимых пределов");
    case E2BIG:
        return say("слишком длинный список или значение");
    case ENODATA:
        return say("нет данных");
    case ENXIO:
        return say("нет такого устройства или адреса");
    case ENODEV:
        return say("нет такого устройства");
    case EMLINK:
        return say("слишком много ссылок на файл");
    case ESTALE:
        return say("сетевой файл больше недоступен");
    case ECONNREFUSED:
        return say("в соединении отказано");
    case ECONNRESET:
        return say("соединение сброшено");
    case ENOTCONN:
        return say("нет соединения");
    case ETIMEDOUT:
        return say("время ожидания истекло");
    case EHOSTUNREACH:
        return say("узел недоступен");
    case ENETUNREACH:
        return say("сеть недоступна");
    default:
        // The digits are ASCII and are added after the conversion. Zero also ends here, told as
        // number 0.
        return say("системная ошибка номер ") + std::to_string(error);
    }
}

// Also true for an ASCII or unnamed codeset, matching what `cp866_to` writes for them.
bool terminal_is_utf8() { return is_utf8_or_ascii(terminal_codeset()); }
