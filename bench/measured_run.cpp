// measured_run PROGRAM: runs PROGRAM with this process's standard input and environment,
// its output dropped, and writes on standard output its exit status, its user + system seconds, its
// peak resident KiB and the seconds from its start to its end.
// The kernel counts in a child's peak the memory of the process that forked it, so the
// bench, which holds large figures, has this small process start the program for it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/measured_child.h"
#include "testing/child_process.h"

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string input;
    char bytes[4096];
    for (ssize_t n; (n = read(0, bytes, sizeof bytes)) > 0;) input.append(bytes, size_t(n));
    child_options options;
    options.argv = {argv[1]};
    for (char** e = environ; *e; ++e) options.env.emplace_back(*e);
    const child_ending run = run_child_process(options, input, a_day_ms);
    std::printf("%d %.6f %ld %.6f\n", run.status, run.cpu_seconds, run.peak_kib, run.wall_seconds);
    return 0;
}
