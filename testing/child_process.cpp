/*
 * Forks a child onto pipes or a pseudo-terminal, feeds it input and gathers its output by polling.
 * The constructor makes the descriptors and forks; read_for() then drives the rest, each turn
 * polling through read_ready(), which also passes on pending input, and asking reap() whether the
 * child has ended. read_until(), wait() and run_child_process() rest on that loop, and the tmux
 * pane runs one tmux command per run_child_process(). Output is read only while the caller is
 * inside such a call, and status and usage hold values only after reap() has collected the child.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

// The stack that a shell gives by default; the deepest recursion must run within it.
constexpr rlim_t default_stack = 8 << 20;

// The monotonic clock keeps deadlines and durations right when the system's time is set meanwhile.
double now_seconds() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool is_left_out(const std::string& entry) {
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "TMUX=", "TMUX_PANE=", "SELFSIM_"})
        if (entry.starts_with(name)) return true;
    return false;
}

// Settings apply in order and each first removes the entries of its name, so the last one wins and
// no name appears twice.
std::vector<std::string> environment(const std::vector<std::string>& settings) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
        if (!is_left_out(*e)) entries.emplace_back(*e);
    for (const std::string& s : settings) {
        // Without a '=' substr takes the whole string, so both "LANG=C" and "LANG" give "LANG=".
        const std::string name = s.substr(0, s.find('=')) + "=";
        std::erase_if(entries, [&](const std::string& e) { return e.starts_with(name); });
        if (s.find('=') != std::string::npos) entries.push_back(s);
    }
    return entries;
}

// The pointers lead into the strings' own buffers, so the strings must stay alive and unchanged.
// An empty list gives a lone null, which become() takes to mean that there is no program.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// The -1 makes a second close harmless and lets poll() pass over the descriptor.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// In the child, after the fork: its streams, a shell's signals and limits, then the program.
[[noreturn]] void become(const child_options& o, int in, int out, int err, int slave, char* const* argv,
                         char* const* envp) {
    // A session of its own, so that no child reaches the caller's terminal through
    // /dev/tty: only a terminal made for it, where one is.
    setsid();
    if (o.streams == child_streams::terminal) {
        // Only a session leader without a controlling terminal can take one, so this must come
        // after setsid().
        ioctl(slave, TIOCSCTTY, 0);
        in = out = err = slave;
    } else if (o.streams == child_streams::input_terminal) {
        in = slave;
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // With a body there is no exec to act on O_CLOEXEC; a child still holding the write end of its
    // own input would never read the end of it.
    closefrom(3);
    // The constructor ignores SIGPIPE in the caller, and an ignored signal stays ignored across
    // fork and exec.
    signal(SIGPIPE, SIG_DFL);
    struct rlimit stack;
    getrlimit(RLIMIT_STACK, &stack);
    // The soft limit may not exceed the hard one: a hard limit of 4 MiB gives a stack of 4 MiB.
    stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? default_stack : std::min(default_stack, stack.rlim_max);
    setrlimit(RLIMIT_STACK, &stack);
    // Set after the default stack, so that an RLIMIT_STACK entry here replaces it.
    for (const auto& [resource, value] : o.limits) {
        const struct rlimit limit = {value, value};
        setrlimit(resource, &limit);
    }
    if (o.in_child) o.in_child();
    if (!argv[0]) {
        o.body();
        // _exit() flushes no stdio buffers, which may hold copies of the caller's unwritten
        // output; a body that uses stdio must flush it itself.
        _exit(0);
    }
    execvpe(argv[0], argv, envp);
    // Reached only when the exec failed; tmux_pane::tmux() takes 127 to mean that tmux was not
    // found.
    _exit(127);
}

}  // namespace

child_process::child_process(const child_options& options) {
    std::vector<std::string> args = options.argv, env = environment(options.env);
    const std::vector<char*> argv = pointers(args), envp = pointers(env);
    // What the child no longer reads must not end the caller.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool on_terminal = options.streams == child_streams::terminal;
    if (options.streams != child_streams::pipes) {
        struct winsize size = options.size;
        // A return before the fork leaves pid_ at -1, by which the other methods know that there
        // is no child.
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        // The drain in read_for() reads until nothing comes, and give() may meet a full terminal:
        // neither may block.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        // Taken before the fork, so that no change by the child can show in it.
        tcgetattr(slave_, &first_mode_);
    }
    if ((options.streams == child_streams::pipes && pipe2(in, O_CLOEXEC) != 0) ||
        (!on_terminal && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0))) {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_fd(*fd);
        return;
    }
    started_ = now_seconds();
    pid_ = fork();
    if (pid_ == 0) become(options, in[0], out[1], err[1], slave_, argv.data(), envp.data());
    // The child's ends must go: while the caller held a write end of out or err, reading them
    // would never meet their end.
    close_fd(in[0]);
    close_fd(out[1]);
    close_fd(err[1]);
    // On a terminal in_, and with it perhaps out_, is the same descriptor as master_, hence the
    // comparisons with master_ before a close.
    in_ = options.streams == child_streams::pipes ? in[1] : master_;
    out_ = on_terminal ? master_ : out[0];
    err_ = err[0];
    // A large input must not block the caller while the child itself waits for its output to be
    // read.
    if (options.streams == child_streams::pipes) fcntl(in_, F_SETFL, O_NONBLOCK);
}

child_process::~child_process() {
    if (pid_ > 0 && status_ < 0) {
        // The child leads a session of its own: what it started goes with it.
        kill(-pid_, SIGKILL);
        // Reaches a child that has not yet got to setsid() and so has no group of its own to kill.
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (in_ != master_) close_fd(in_);
    if (out_ != master_) close_fd(out_);
    close_fd(err_);
    close_fd(master_);
    close_fd(slave_);
}

void child_process::give(const std::string& bytes) {
    pending_ += bytes;
    write_pending();
}

void child_process::end_input() {
    end_input_ = true;
    write_pending();
}

void child_process::signal(int number) const {
    // Once reaped, the pid may belong to another process.
    if (pid_ > 0 && status_ < 0) kill(pid_, number);
}

// Writes until nothing is pending or the child's side is full; read_ready() calls again when
// poll() reports room.
void child_process::write_pending() {
    while (in_ >= 0 && !pending_.empty()) {
        const ssize_t n = write(in_, pending_.data(), pending_.size());
        if (n > 0) pending_.erase(0, size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) return;
        else pending_.clear();  // nobody reads: the rest is lost
    }
    // Closing waits for the last pending byte. The terminal stays open, as output may still come
    // through it.
    if (end_input_ && pending_.empty() && in_ >= 0 && in_ != master_) close_fd(in_);
}

// One poll of the output (and of the input still to write) of up to `timeout_ms`; whether
// any output was still open.
bool child_process::read_ready(int timeout_ms) {
    // poll() skips negative descriptors, so closed outputs and an input with nothing to write drop
    // out.
    struct pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {pending_.empty() ? -1 : in_, POLLOUT, 0}};
    if (out_ < 0 && err_ < 0 && fds[2].fd < 0) {
        // With nothing left to poll, this sleep keeps read_for() from spinning until the child
        // ends.
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return false;
    }
    if (poll(fds, 3, timeout_ms) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[65536];
        const ssize_t n = read(fds[i].fd, bytes, sizeof bytes);
        if (n > 0) {
            (i == 0 ? out : err).append(bytes, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            // A terminal whose side the caller keeps only fails once the child is gone.
            if (fds[i].fd == master_) continue;
            close_fd(i == 0 ? out_ : err_);
        }
    }
    // Any event counts, an error too: the write then fails and drops what is pending.
    if (fds[2].revents) write_pending();
    return true;
}

// Collects the child once; later calls return true from the stored status. Without `block` a
// running child gives false at once.
bool child_process::reap(bool block) {
    if (status_ >= 0) return true;
    if (pid_ <= 0) return false;
    int status;
    if (wait4(pid_, &status, block ? 0 : WNOHANG, &usage_) != pid_) return false;
    wall_seconds_ = now_seconds() - started_;
    signalled_ = WIFSIGNALED(status);
    // A child killed by SIGKILL, signal 9, gets 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool child_process::ended() { return !read_for(0); }

bool child_process::read_for(int ms) {
    if (pid_ <= 0) return false;
    for (const double end = now_seconds() + ms * 1e-3;;) {
        const int left = std::max(0, int((end - now_seconds()) * 1e3));
        // poll() does not report the child's end, so the wait is cut into slices of at most 10 ms
        // with a reap() after each.
        read_ready(std::min(left, 10));
        if (reap(false)) {
            // The rest of what it wrote: pipes until their end, a terminal until it is empty.
            const double drained_by = now_seconds() + ms * 1e-3;
            // A process that the child left behind can hold a pipe open, so the draining has a
            // time limit.
            while ((out_ >= 0 && out_ != master_) || err_ >= 0) {
                if (!read_ready(10) || now_seconds() > drained_by) break;
            }
            // The caller's open slave side keeps the terminal from reporting an end; a round that
            // adds nothing means it is empty.
            if (master_ >= 0)
                while (true) {
                    const size_t before = out.size();
                    read_ready(0);
                    if (out.size() == before) break;
                }
            const bool pipes_open = (out_ >= 0 && out_ != master_) || err_ >= 0;
            if (!pipes_open) return false;
        }
        if (now_seconds() >= end) return true;
    }
}

// `done` is tested between slices of at most 50 ms, and once more at the end, since the last
// output may have fulfilled it.
bool child_process::read_until(const std::function<bool()>& done, int ms) {
    for (const double end = now_seconds() + ms * 1e-3; now_seconds() < end;) {
        if (done()) return true;
        if (!read_for(std::min(50, ms))) return done();
    }
    return done();
}

// The condition never holds, so read_until() stops only at the end or the time limit; the result
// comes from the child's state instead.
bool child_process::wait(int ms) {
    read_until([] { return false; }, ms);
    return status_ >= 0 && !((out_ >= 0 && out_ != master_) || err_ >= 0);
}

double child_process::cpu_seconds() const {
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
}

// Works after the child has ended too, because slave_ stays open; on pipes the mode is all zeros.
struct termios child_process::terminal_mode() const {
    struct termios mode = {};
    tcgetattr(slave_, &mode);
    return mode;
}

bool child_process::terminal_takes_output() const {
    struct pollfd p = {slave_, POLLOUT, 0};
    return poll(&p, 1, 0) > 0;
}

child_ending run_child_process(const child_options& options, const std::string& input, int time_limit_ms) {
    child_process child(options);
    child.give(input);
    child.end_input();
    const bool timed_out = !child.wait(time_limit_ms);
    if (timed_out) {
        child.signal(SIGKILL);
        // Collects the killed child's status and last output, within 5 seconds in case a
        // descendant still holds a pipe.
        child.wait(5000);
    }
    child_ending e{child.status(), timed_out, child.out, child.err, {},
                   child.cpu_seconds(), child.wall_seconds(), child.peak_kib()};
    if (!options.folder.empty()) e.left = files_in(options.folder);
    return e;
}

namespace {

// Bounds a tmux command, on a loaded machine too.
constexpr int tmux_limit_ms = 60000;

// A final line break adds no empty line, but one in between is kept: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

tmux_pane::tmux_pane(const std::string& socket, const std::vector<std::string>& command, int columns, int rows)
    : socket_(socket) {
    std::vector<std::string> args = {"new-session", "-d", "-s", "selfsim", "-x", std::to_string(columns), "-y",
                                     std::to_string(rows), "env", "LC_ALL=C.UTF-8"};
    args.insert(args.end(), command.begin(), command.end());
    tmux(args);
}

// The server runs on after the command that started it, so it has to be told to end.
tmux_pane::~tmux_pane() { tmux({"kill-server"}); }

std::string tmux_pane::tmux(std::vector<std::string> args) {
    child_options options;
    // A socket of its own and an empty configuration keep the user's tmux server and settings out
    // of it.
    options.argv = {"tmux", "-u", "-S", socket_, "-f", "/dev/null"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    const child_ending e = run_child_process(options, "", tmux_limit_ms);
    // Once tmux was not found, found_ stays false.
    found_ = found_ && e.status != 127;
    return e.out;
}

std::string tmux_pane::format(const std::string& f) {
    std::string value = tmux({"display-message", "-p", "-t", "selfsim", f});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

std::vector<std::string> tmux_pane::screen() { return split_lines(tmux({"capture-pane", "-p", "-t", "selfsim"})); }

void tmux_pane::type_line(const std::string& text) {
    // With -l the text is typed as it stands, even if it spells a key's name; Enter is therefore
    // sent apart, as a key.
    tmux({"send-keys", "-t", "selfsim", "-l", text});
    tmux({"send-keys", "-t", "selfsim", "Enter"});
}

void tmux_pane::press(const std::string& key) { tmux({"send-keys", "-t", "selfsim", key}); }

pid_t tmux_pane::pane_pid() { return pid_t(std::atol(format("#{pane_pid}").c_str())); }

pid_t tmux_pane::pane_child() {
    const std::string shell = std::to_string(pane_pid());
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    // Stays 0 when the process has no child or the file cannot be read; of several children the
    // first listed is taken.
    pid_t child = 0;
    children >> child;
    return child;
}

void reopen(int fd, const char* path, int flags) {
    const int opened = open(path, flags);
    // The copy does not inherit close-on-exec, so `fd` stays open in the program that is executed.
    dup2(opened, fd);
    close(opened);
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
