#include "tests/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// The stack that a shell gives by default; the deepest recursion must run within it.
constexpr rlim_t default_stack = 8 << 20;

bool is_left_out(const char* entry) {
    return std::strncmp(entry, "DISPLAY=", 8) == 0 || std::strncmp(entry, "WAYLAND_DISPLAY=", 16) == 0 ||
           std::strncmp(entry, "SELFSIM_", 8) == 0;
}

}  // namespace

std::string program_path(const std::string& name) { return std::string(SELFSIM_BIN_DIR) + "/" + name; }

std::vector<std::string> program_environment(const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
        if (!is_left_out(*e)) entries.emplace_back(*e);
    // In the sanitized build a report ends the program by a signal, never by a status
    // that a test could take for the program's own 1.
    if (!std::getenv("ASAN_OPTIONS")) entries.emplace_back("ASAN_OPTIONS=abort_on_error=1");
    if (!std::getenv("UBSAN_OPTIONS")) entries.emplace_back("UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1");
    entries.insert(entries.end(), env.begin(), env.end());
    return entries;
}

void start_as_from_a_shell() {
    signal(SIGPIPE, SIG_DFL);
    struct rlimit stack;
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? default_stack : std::min(default_stack, stack.rlim_max);
    setrlimit(RLIMIT_STACK, &stack);
}

void limit_file_size() {
    const struct rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
}

void expect_no_sanitizer_report(const std::string& name, const std::string& err) {
    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << name << " reported:\n" << err.substr(0, 4000);
}

program_run run_program(const std::string& name, const std::string& input, const std::vector<std::string>& env) {
    return run_program(name, input, run_options{env, {}, 120000});
}

program_run run_program(const std::string& name, const std::string& input, const run_options& options) {
    std::vector<std::string> entries = program_environment(options.env);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = program_path(name);

    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        start_as_from_a_shell();
        if (options.in_child) options.in_child();
        std::vector<char*> argv = {const_cast<char*>(path.c_str())};
        for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    program_run run{-1, "", ""};
    size_t written = 0;
    int to_child = in[1];
    if (input.empty()) close(to_child), to_child = -1;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (bool out_open = true, err_open = true; out_open || err_open;) {
        struct pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0},
                                {to_child, POLLOUT, 0}};
        if (poll(fds, 3, 1000) < 0) continue;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) (i == 0 ? run.out : run.err).append(buffer, size_t(n));
            else (i == 0 ? out_open : err_open) = false;
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            if (n < 0 || written == input.size()) close(to_child), to_child = -1;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > options.time_limit_ms) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << name << " ran for over " << options.time_limit_ms << " ms";
            break;
        }
    }
    if (to_child >= 0) close(to_child);
    close(out[0]);
    close(err[0]);
    int status;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    expect_no_sanitizer_report(name, run.err);
    return run;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

namespace {

// Removes the scratch folders when the test program ends.
struct scratch_folders {
    std::vector<std::string> paths;
    ~scratch_folders() {
        for (const std::string& p : paths) std::filesystem::remove_all(p);
    }
} made;

}  // namespace

std::string scratch_folder() {
    char path[] = "/tmp/selfsim-test-XXXXXX";
    if (!mkdtemp(path)) std::abort();
    made.paths.emplace_back(path);
    return path;
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool writes_in(int pid, const std::string& folder) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string to = std::filesystem::read_symlink(fd.path(), error).string();
        if (to.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

std::vector<segment> svg_segments(const std::string& svg) {
    std::vector<segment> segments;
    for (size_t at = svg.find("<path d=\""); at != std::string::npos; at = svg.find("<path d=\"", at)) {
        at += 9;
        const size_t end = svg.find('"', at);
        std::istringstream d(svg.substr(at, end - at));
        char command;
        int x = 0, y = 0;
        while (d >> command) {
            int nx, ny;
            d >> nx >> ny;
            if (command == 'L') segments.push_back({x, y, nx, ny});
            x = nx;
            y = ny;
        }
        at = end;
    }
    return segments;
}

drawing draw_svg(const std::string& name, const std::string& input, std::vector<std::string> env) {
    const std::string svg = scratch_folder() + "/figure.svg";
    env.push_back("SELFSIM_OUTPUT=" + svg);
    drawing d{run_program(name, input, env), {}};
    d.segments = svg_segments(read_file(svg));
    return d;
}

void expect_end_of_input(const std::string& name, const std::string& answers) {
    const std::string folder = scratch_folder();
    const program_run run = run_program(name, answers, {"SELFSIM_OUTPUT=" + folder + "/f.svg"});
    EXPECT_EQ(run.status, 1) << '"' << answers << '"';
    EXPECT_NE(run.err.find("Ввод закончился"), std::string::npos) << answers;
    EXPECT_EQ(run.out.find("Графика"), std::string::npos) << answers;
    EXPECT_FALSE(file_exists(folder + "/f.svg")) << answers;
}
