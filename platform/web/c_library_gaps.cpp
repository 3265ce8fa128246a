#include <sys/stat.h>

#include <cerrno>

// What the browser's C library lacks or has otherwise of what the code uses.

extern "C" {

// It runs on one CPU, wherever the browser puts its thread: the library declares the calls
// of CPU affinity and has none of them, and these tell that there is no affinity to be
// read or set.
int sched_getaffinity(pid_t, size_t, cpu_set_t*) {
    errno = ENOSYS;
    return -1;
}

int sched_getcpu() {
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(size_t, const cpu_set_t*) { return 1; }

int pthread_setaffinity_np(pthread_t, size_t, const cpu_set_t*) { return ENOSYS; }

int pthread_attr_setaffinity_np(pthread_attr_t*, size_t, const cpu_set_t*) { return ENOSYS; }
}

namespace {

// Its umask starts as 0777, which makes every file written unreadable: the usual 022.
[[gnu::constructor]] void usual_umask() { umask(022); }

}  // namespace
