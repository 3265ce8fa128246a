#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

child_run run_child(const std::string& path, const std::string& input, const std::vector<std::string>& env) {
    int feed[2];
    if (pipe(feed) != 0) return {127, 0, 0};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
        close(feed[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (const char* name : {"SELFSIM_OUTPUT", "SELFSIM_SIZE", "SELFSIM_DRIVER"}) unsetenv(name);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    if (pid < 0) {
        close(feed[1]);
        return {127, 0, 0};
    }
    // The answers are a few bytes: the pipe holds them without blocking.
    const bool fed = write(feed[1], input.data(), input.size()) == ssize_t(input.size());
    close(feed[1]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !fed) return {127, 0, 0};
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}
