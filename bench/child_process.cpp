/*
 * Runs one program through the measured_run helper and returns the four figures the helper
 * reports. One pipe carries the input to standard input, the other brings the figures back on
 * descriptor 3, and the parent reads them before it reaps the child. A failed pipe, fork or exec
 * gives status 127 with zero figures.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

child_run run_child(const std::string& path, const std::string& input, const std::vector<std::string>& env) {
    int feed[2], report[2];
    if (pipe(feed) != 0) return {127, 0, 0, 0};
    if (pipe(report) != 0) {
        close(feed[0]);
        close(feed[1]);
        return {127, 0, 0, 0};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(feed[0], STDIN_FILENO);
        dup2(report[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Closes the inherited pipe ends too: a copy of feed[1] left open here would keep standard
        // input from ending.
        closefrom(4);
        for (const char* name : {"SELFSIM_OUTPUT", "SELFSIM_SIZE", "SELFSIM_DRIVER", "SELFSIM_THREADS"}) unsetenv(name);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(SELFSIM_BENCH_DIR "/measured_run", "measured_run", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    // With this copy closed, fscanf meets end of file if the child dies without a report.
    close(report[1]);
    child_run run{127, 0, 0, 0};
    // The answers are a few bytes: the pipe holds them without blocking. A program that
    // ends before it reads them fails its run, which its status shows.
    const bool fed = pid > 0 && write(feed[1], input.data(), input.size()) == ssize_t(input.size());
    close(feed[1]);
    if (FILE* in = fdopen(report[0], "r")) {
        if (std::fscanf(in, "%d %lf %ld %lf", &run.status, &run.cpu_seconds, &run.peak_kib, &run.wall_seconds) != 4 ||
            !fed)
            run = {127, 0, 0, 0};
        std::fclose(in);
    } else {
        close(report[0]);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
    return run;
}
