#include "bench/window_case.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr auto frame_poll = std::chrono::milliseconds(2);
constexpr auto idle_poll = std::chrono::milliseconds(50);
constexpr int idle_polls = 6;  // polls in a row without CPU time: the figure is done
constexpr auto longest = std::chrono::seconds(120);

// Nanoseconds that the process's main thread has run, from /proc; -1 when it is gone.
long long main_thread_ns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    stat >> ns;
    return stat ? ns : -1;
}

bool lit(const rgb_image& shot) {
    return std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != 0; });
}

}  // namespace

window_run run_in_window(const x_server& x, const std::string& path, const char* title, const std::string& input,
                         const std::vector<std::string>& env) {
    window_run run{127, 0, 0, -1, -1};
    int feed[2];
    if (pipe(feed) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
        close(feed[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (const char* name : {"SELFSIM_OUTPUT", "SELFSIM_SIZE", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
        const std::string display = x.setting();
        putenv(const_cast<char*>(display.c_str()));
        putenv(const_cast<char*>("SELFSIM_DRIVER=window"));
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    if (pid < 0) {
        close(feed[1]);
        return run;
    }
    // The answers are a few bytes: the pipe holds them without blocking.
    const auto answered = clock_type::now();
    const bool fed = write(feed[1], input.data(), input.size()) == ssize_t(input.size());
    close(feed[1]);
    const auto since_answered = [&] { return std::chrono::duration<double>(clock_type::now() - answered).count(); };
    x_server::window window = 0;
    long long drawn_ns = -1;
    int quiet = 0;
    int status = 0;
    struct rusage usage {};
    pid_t ended;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0) {
        if (clock_type::now() - answered > longest) kill(pid, SIGKILL);
        if (run.first_frame_seconds < 0) {
            if (!window && (window = x.find(title))) run.window_seconds = since_answered();
            if (window && lit(x.grab(window))) run.first_frame_seconds = since_answered();
            std::this_thread::sleep_for(frame_poll);
            continue;
        }
        const long long ns = main_thread_ns(pid);
        quiet = ns == drawn_ns ? quiet + 1 : 0;
        drawn_ns = ns;
        if (quiet == idle_polls) x.ask_to_close(window);
        std::this_thread::sleep_for(idle_poll);
    }
    if (ended != pid) return run;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.status = !fed ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.drawing_seconds = double(drawn_ns) * 1e-9;
    run.all_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}
