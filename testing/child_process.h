#pragma once
// Child processes of the tests and the bench, and the one place that forks, execs, opens
// pseudo-terminals and runs tmux: a program (or a function) started with its answers on a
// pipe, a terminal or a tmux pane, an environment of its own, a time limit and resource
// limits; its status, its output, its resource use and the files it left.
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class child_streams {
    // In a session of its own, with no controlling terminal but one made for it here:
    pipes,           // standard input, output and error: a pipe each
    terminal,        // all three a fresh pseudo-terminal, the child's controlling terminal
    input_terminal,  // standard input a fresh pseudo-terminal, output and error pipes
};

struct child_options {
    // The program and its arguments: a path, or a name looked for on PATH. None: the
    // child runs `body` and ends with status 0 after it.
    std::vector<std::string> argv;
    std::function<void()> body;
    // Over the caller's environment less DISPLAY, WAYLAND_DISPLAY, TMUX, TMUX_PANE and the
    // SELFSIM_ variables: "NAME=value" sets NAME, "NAME" alone leaves it out.
    std::vector<std::string> env;
    child_streams streams = child_streams::pipes;
    struct winsize size = {24, 80, 0, 0};  // of the terminal
    // The child starts as from a shell (SIGPIPE not ignored, an 8 MiB stack), then with
    // these limits (soft and hard) of setrlimit.
    std::vector<std::pair<int, rlim_t>> limits;
    std::function<void()> in_child;  // just before the exec, its streams and limits in place
    std::string folder;  // where it writes its files, for child_ending::left
};

// A child from its start until this object goes, which kills it if it still runs.
class child_process {
public:
    explicit child_process(const child_options& options);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }  // -1 when no child could be made
    // Input written now as far as the child takes it, the rest as it reads on.
    void give(const std::string& bytes);
    // Standard input closed once everything given is written (on pipes; a terminal stays).
    void end_input();
    void signal(int number) const;

    // Reads the output for `ms`; false once the child has ended and all it wrote is read.
    bool read_for(int ms);
    // Reads until `done` holds, the child ends or `ms` pass; whether `done` held.
    bool read_until(const std::function<bool()>& done, int ms);
    // Reads until the end; false if the child still runs after `ms`.
    bool wait(int ms);
    // Whether the child has ended, reading what it wrote so far.
    bool ended();
    // Whether it has ended, reading nothing.
    bool exited() { return reap(false); }

    // Once ended: the exit status, or 128 + the signal that ended it (-1 before).
    int status() const { return status_; }
    bool signalled() const { return signalled_; }
    double cpu_seconds() const;  // user + system
    long peak_kib() const { return usage_.ru_maxrss; }  // peak resident size
    double wall_seconds() const { return wall_seconds_; }  // from the start to the end

    // The pseudo-terminal's side that the caller keeps, its mode now and before the child
    // started, and whether it takes output now (neither stopped nor full).
    int terminal() const { return master_; }
    struct termios terminal_mode() const;
    const struct termios& first_terminal_mode() const { return first_mode_; }
    bool terminal_takes_output() const;

    std::string out, err;  // on a terminal all output is in `out`

private:
    void write_pending();
    bool read_ready(int timeout_ms);
    bool reap(bool block);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1, master_ = -1, slave_ = -1;
    std::string pending_;
    bool end_input_ = false;
    int status_ = -1;
    bool signalled_ = false;
    struct rusage usage_ {};
    struct termios first_mode_ {};
    double started_ = 0, wall_seconds_ = 0;
};

struct child_ending {
    int status;  // the exit status, or 128 + the signal that ended it
    bool timed_out;  // killed after the time limit
    std::string out, err;
    std::vector<std::string> left;  // the files in options.folder afterwards, sorted
    double cpu_seconds, wall_seconds;
    long peak_kib;
};
// The child given `input`, then its end, and run to its end; killed after `time_limit_ms`.
child_ending run_child_process(const child_options& options, const std::string& input, int time_limit_ms);

// One pane of `columns` x `rows` of a tmux server of the caller's own, its socket at
// `socket`, running `command` in a UTF-8 locale; the server ends with this object.
class tmux_pane {
public:
    tmux_pane(const std::string& socket, const std::vector<std::string>& command, int columns, int rows);
    ~tmux_pane();
    tmux_pane(const tmux_pane&) = delete;
    tmux_pane& operator=(const tmux_pane&) = delete;

    // Whether tmux could be run at all.
    bool found() const { return found_; }
    // tmux's standard output for these arguments (to the pane's server).
    std::string tmux(std::vector<std::string> args);
    std::string format(const std::string& f);  // the pane's value of a format, #{...}
    std::vector<std::string> screen();  // what the pane shows, a row a string
    void type_line(const std::string& text);  // the text, then Enter
    void press(const std::string& key);  // a key by its tmux name
    // The process that the one started in the pane started in turn.
    pid_t pane_child();

private:
    pid_t pane_pid();  // the process started in the pane
    std::string socket_;
    bool found_ = true;
};

// For in_child: `fd` made a fresh opening of `path` with `flags` (of open).
void reopen(int fd, const char* path, int flags);

// The names in the folder, sorted, without "." and ".."; none when it is not there.
std::vector<std::string> files_in(const std::string& folder);
