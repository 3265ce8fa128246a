// SIGINT (typed as Ctrl-C), SIGTERM, SIGHUP and the other signals that end a program,
// during the dialogue, during a long drawing and during the key wait, with the program on
// a real pseudo-terminal: the program ends by the signal itself (status 128 + n), the terminal is in the mode it was in
// before, an alternate screen or a hidden cursor is given back, and no file is left.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// Bounds a hang, on a loaded machine and in the sanitized build too.
constexpr int wait_limit_ms = 60000;

long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A program whose standard streams are the slave side of a fresh pseudo-terminal, which
// is its controlling terminal. The test keeps both sides, so it can still read the
// terminal's mode when the program is gone.
class on_a_terminal {
public:
    on_a_terminal(const std::string& name, const std::vector<std::string>& env, const std::function<void()>& in_child = {})
        : name_(name) {
        struct winsize size = {24, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
        tcgetattr(slave_, &before);
        std::vector<std::string> entries = program_environment(env);
        entries.emplace_back("TERM=xterm");
        std::vector<char*> envp;
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = program_path(name);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
            close(master_);
            close(slave_);
            start_as_from_a_shell();
            if (in_child) in_child();
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
    }
    ~on_a_terminal() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    void send(int sig) { kill(pid_, sig); }
    bool writes_in(const std::string& folder) const { return ::writes_in(pid_, folder); }

    // Reads what the program writes until `done` holds, the program ends or the time is
    // up; false unless `done` held.
    bool read_until(const std::function<bool()>& done) {
        for (const long end = now_ms() + wait_limit_ms; now_ms() < end;) {
            if (done()) return true;
            if (!read_for(50)) return done();
        }
        return false;
    }

    // Takes the program's status if it has ended; whether it has.
    bool reaped() {
        int status;
        if (status_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            signalled = WIFSIGNALED(status);
        }
        return status_ >= 0;
    }

    // Reads for `ms`; false once the program has ended.
    bool read_for(int ms) {
        for (const long end = now_ms() + ms; now_ms() < end;) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char bytes[65536];
                const ssize_t n = read(master_, bytes, sizeof bytes);
                if (n > 0) output.append(bytes, size_t(n));
            }
            if (reaped()) return false;
        }
        return true;
    }

    // Waits for the end, then takes the last of the output; the status as run_program's.
    // A program still running after the wait limit is killed and fails the test.
    int status() {
        if (read_until([] { return false; }) || status_ < 0) {
            ADD_FAILURE() << name_ << " did not end; it wrote:\n" << output.substr(0, 2000);
            kill(pid_, SIGKILL);
            while (read_for(20)) {}
        }
        for (struct pollfd p = {master_, POLLIN, 0}; poll(&p, 1, 50) > 0 && (p.revents & POLLIN);) {
            char bytes[65536];
            const ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) break;
            output.append(bytes, size_t(n));
        }
        expect_no_sanitizer_report(name_, output);
        return status_;
    }

    // Whether the terminal takes no more output now: stopped, or its buffer full.
    bool takes_no_output() const {
        struct pollfd p = {slave_, POLLOUT, 0};
        return poll(&p, 1, 0) == 0;
    }
    // Waits, reading nothing, until the terminal takes no more output; false if it still
    // does after the wait limit.
    bool stalls_unread() const {
        for (const long end = now_ms() + wait_limit_ms; now_ms() < end; usleep(5000))
            if (takes_no_output()) return true;
        return false;
    }

    // Whether the program ends within `ms`, while nobody reads the terminal.
    bool ends_unread_within(int ms) {
        for (const long end = now_ms() + ms; now_ms() < end; usleep(5000))
            if (reaped()) return true;
        return false;
    }

    struct termios mode() const {
        struct termios now;
        tcgetattr(slave_, &now);
        return now;
    }
    bool raw() const { return !(mode().c_lflag & ICANON); }

    struct termios before;
    std::string output;
    bool signalled = false;  // ended by a signal, not by exit()

private:
    std::string name_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
};

bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Every switch to the alternate screen, or hiding of the cursor, is undone later on.
void expect_screen_given_back(const std::string& output) {
    const auto given_back = [&](const char* taken, const char* back) {
        const size_t t = output.rfind(taken);
        return t == std::string::npos || (output.rfind(back) != std::string::npos && output.rfind(back) > t);
    };
    EXPECT_TRUE(given_back("\x1b[?1049h", "\x1b[?1049l")) << "the alternate screen is still on";
    EXPECT_TRUE(given_back("\x1b[?25l", "\x1b[?25h")) << "the cursor is still hidden";
}

// The signals that dump core end the program the same, without a file in the test's folder.
void no_core_files() {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

const std::string depth_question = "Глубина рекурсии";
// Some 805 million lines: many seconds of drawing on one thread, which the phase asks for.
const std::string long_figure = "3 14 3 0.45 0 0.5 0.45 0.55 0 1.0\n";

struct phase {
    const char* name;
    const char* program;
    std::vector<std::string> env;  // besides the output file
    // Brings the program to the phase; false if it never got there.
    bool (*reach)(on_a_terminal& t, const std::string& folder);
    bool figure_written;  // by the time the phase is reached
};

const phase phases[] = {
    {"dialogue", "gencurve", {},
     [](on_a_terminal& t, const std::string&) {
         t.read_until([&] { return t.output.find("(например, 4): ") != std::string::npos; });
         t.type("4\n");
         return t.read_until([&] { return t.output.find(depth_question) != std::string::npos; });
     },
     false},
    {"long_drawing", "gencurve", {"SELFSIM_THREADS=1"},
     [](on_a_terminal& t, const std::string& folder) {
         t.type(long_figure);
         // The last row tells the lines drawn once the drawing has lasted a second; the
         // file, unnamed until it is complete, is still being drawn.
         return t.read_until([&] { return t.output.find("линий ") != std::string::npos; }) && t.writes_in(folder) &&
                files_in(folder).empty();
     },
     false},
    {"key_wait_after_the_drawing", "gencurve", {"SELFSIM_DRIVER=terminal"},
     [](on_a_terminal& t, const std::string& folder) {
         t.type("4 2 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
         // The file is written before the last row says that a key ends the program.
         return t.read_until([&] { return t.output.find("фигура готова") != std::string::npos; }) &&
                files_in(folder) == std::vector<std::string>{"figure.png"};
     },
     true},
};

TEST(signals, end_the_program_by_the_signal_and_give_the_terminal_back) {
    const struct { const char* name; int number; const char* typed; } signals[] = {
        {"SIGINT typed as Ctrl-C", SIGINT, "\x03"}, {"SIGTERM", SIGTERM, nullptr}, {"SIGHUP", SIGHUP, nullptr},
        // Beyond the usual three: Ctrl-\ on the same terminal, the limits' signals, timers
        // and the users' own; SIGQUIT, SIGXCPU and SIGXFSZ dump core as well.
        {"SIGQUIT typed as Ctrl-\\", SIGQUIT, "\x1c"}, {"SIGXCPU", SIGXCPU, nullptr}, {"SIGXFSZ", SIGXFSZ, nullptr},
        {"SIGALRM", SIGALRM, nullptr}, {"SIGUSR1", SIGUSR1, nullptr}, {"SIGUSR2", SIGUSR2, nullptr},
        {"SIGVTALRM", SIGVTALRM, nullptr}, {"SIGPROF", SIGPROF, nullptr}, {"SIGRTMIN", SIGRTMIN, nullptr}};
    for (const phase& p : phases) {
        for (const auto& sig : signals) {
            SCOPED_TRACE(std::string(p.name) + ", " + sig.name);
            const std::string folder = scratch_folder();
            std::vector<std::string> env = p.env;
            env.push_back("SELFSIM_OUTPUT=" + folder + "/figure.png");
            on_a_terminal t(p.program, env, no_core_files);
            if (!p.reach(t, folder)) {
                ADD_FAILURE() << "the program never reached the phase; it wrote:\n" << t.output;
                continue;
            }
            if (sig.typed)
                t.type(sig.typed);
            else
                t.send(sig.number);
            EXPECT_EQ(t.status(), 128 + sig.number);
            EXPECT_TRUE(t.signalled) << "a script that ran the program would not see the signal";
            EXPECT_TRUE(same_mode(t.mode(), t.before)) << "the terminal was left in another mode";
            expect_screen_given_back(t.output);
            EXPECT_EQ(files_in(folder), p.figure_written ? std::vector<std::string>{"figure.png"} : std::vector<std::string>{});
        }
    }
}

// A terminal that takes no more output (Ctrl-S typed, or nobody reading it) holds no
// signal up: the program ends by it, the terminal's mode given back, and what leaves the
// alternate screen reaches the terminal once it takes output again.
TEST(signals, end_the_program_on_a_terminal_that_takes_no_output) {
    const struct { const char* name; const char* typed; } stalls[] = {{"output_stopped_by_ctrl_s", "\x13"},
                                                                       {"nobody_reads", ""}};
    for (const auto& stall : stalls) {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(stall.name) + ", signal " + std::to_string(sig));
            const std::string folder = scratch_folder();
            on_a_terminal t("gencurve", {"SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"});
            t.type(long_figure);
            ASSERT_TRUE(t.read_until([&] { return t.output.find("\x1b[?1049h") != std::string::npos; })) << t.output;
            t.type(stall.typed);
            // Unread, the growing picture fills the terminal's buffer, while the file is
            // still being drawn.
            ASSERT_TRUE(t.stalls_unread());
            ASSERT_TRUE(t.writes_in(folder) && files_in(folder).empty()) << "the drawing ended first";
            t.send(sig);
            // The program waits on the terminal half a second at most; this only bounds a
            // hang, on a loaded machine too.
            EXPECT_TRUE(t.ends_unread_within(wait_limit_ms));
            EXPECT_EQ(t.status(), 128 + sig);
            EXPECT_TRUE(same_mode(t.mode(), t.before)) << "the terminal was left in another mode";
            EXPECT_TRUE(t.output.ends_with("\x1b[?25h\x1b[?1049l")) << t.output.substr(t.output.size() - 200);
            EXPECT_EQ(files_in(folder), std::vector<std::string>{});
        }
    }
}

// Under nohup a hangup must not end the drawing: a signal ignored at the start stays so.
TEST(signals, one_ignored_at_the_start_stays_ignored) {
    const std::string folder = scratch_folder();
    // Some 67 million lines on one thread: over half a second, time to find the file open.
    on_a_terminal t("gencurve",
                    {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"},
                    [] { signal(SIGHUP, SIG_IGN); });
    t.type("1 13 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
    ASSERT_TRUE(t.read_until([&] { return t.writes_in(folder); }));
    t.send(SIGHUP);
    EXPECT_EQ(t.status(), 0) << t.output;
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"figure.png"});
}

}  // namespace
