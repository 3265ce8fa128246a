#include <emscripten/html5.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <ctime>

// What the browser's C library lacks or has otherwise of what the code uses.

extern "C" {

// Its clock_gettime has no coarse clocks, which the progress is timed by: here they are the
// browser's clocks, as the others.
int clock_gettime(clockid_t clock, struct timespec* time) {
    double ms;
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
        ms = emscripten_date_now();
    } else if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_MONOTONIC_RAW ||
               clock == CLOCK_BOOTTIME) {
        ms = emscripten_get_now();
    } else {
        errno = EINVAL;
        return -1;
    }
    time->tv_sec = time_t(ms / 1000);
    time->tv_nsec = long((ms - double(time->tv_sec) * 1000) * 1e6);
    return 0;
}

// It declares the calls of extended attributes and has none of them: its file system keeps
// no attributes, as one that does not support them tells.
ssize_t listxattr(const char*, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}

ssize_t flistxattr(int, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

int fremovexattr(int, const char*) {
    errno = ENOTSUP;
    return -1;
}
}

namespace {

// Its umask starts as 0777, which makes every file written unreadable: the usual 022.
[[gnu::constructor]] void usual_umask() { umask(022); }

}  // namespace
