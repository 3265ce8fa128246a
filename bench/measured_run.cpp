// measured_run PROGRAM: runs PROGRAM with this process's standard streams and writes its
// exit status, its user + system seconds, its peak resident KiB and the seconds from its
// start to its end to file descriptor 3.
// The kernel counts in a child's peak the memory of the process that forked it, so the
// bench, which holds large figures, has this small process fork the program for it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

double now_seconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const double start = now_seconds();
    const pid_t pid = fork();
    if (pid == 0) {
        close(3);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
    const double wall = now_seconds() - start;
    const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    dprintf(3, "%d %.6f %ld %.6f\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), seconds,
            usage.ru_maxrss, wall);
    return 0;
}
