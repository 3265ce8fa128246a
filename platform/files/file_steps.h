#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/refusal.h"
#include "platform/base/terminal_text.h"

// The steps that the output file (output_file.cpp) and the taking after a file it replaces
// (taken_after.cpp) share.

inline refusal refused_because(const std::string& path, const message_text& reason) {
    return path + say(": не удаётся записать фигуру: ") + say(reason);
}

inline refusal path_changed(const std::string& path) {
    return refused_because(path, "путь к файлу изменился за время работы программы");
}

// A descriptor above the standard streams', so that a closed one is never taken for the
// program's own stream, nor is one of them ever taken for the file.
inline int above_standard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

inline int open_at(int folder, const char* name, int flags, mode_t mode = 0) {
    return above_standard(openat(folder, name, flags | O_CLOEXEC | O_NOCTTY, mode));
}

inline bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
