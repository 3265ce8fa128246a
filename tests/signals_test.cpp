// SIGINT (typed as Ctrl-C), SIGTERM, SIGHUP and the other signals that end a program,
// during the dialogue, during a long drawing and during the key wait, with the program on
// a real pseudo-terminal: the program ends by the signal itself (status 128 + n), the
// terminal is in the mode it was in before, an alternate screen or a hidden cursor is
// given back, and no file is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace {

// Bounds a hang, on a loaded machine and in the sanitized build too.
constexpr int wait_limit_ms = 60000;

// A program whose standard streams are a fresh pseudo-terminal of 80 x 24, its
// controlling terminal, named xterm.
struct on_a_terminal : child_process {
    on_a_terminal(const std::string& name, std::vector<std::string> env,
                  std::vector<std::pair<int, rlim_t>> limits = {}, std::function<void()> in_child = {})
        : child_process([&] {
              env.push_back("TERM=xterm");
              child_options o;
              o.argv = {program_path(name)};
              o.env = program_settings(env);
              o.streams = child_streams::terminal;
              o.limits = std::move(limits);
              o.in_child = std::move(in_child);
              return o;
          }()),
          name_(name) {}

    void type(const std::string& keys) { give(keys); }
    bool writes_in(const std::string& folder) const { return ::writes_in(pid(), folder); }
    bool read_until(const std::function<bool()>& done) { return child_process::read_until(done, wait_limit_ms); }

    // Waits for the end and takes the last of the output; the status as run_program's. A
    // program still running after the wait limit is killed and fails the test.
    int ending_status() {
        if (!wait(wait_limit_ms)) {
            ADD_FAILURE() << name_ << " did not end; it wrote:\n" << out.substr(0, 2000);
            signal(SIGKILL);
            wait(wait_limit_ms);
        }
        expect_no_sanitizer_report(name_, out);
        return status();
    }

    // Waits, reading nothing, until the terminal takes no more output; false if it still
    // does after the wait limit.
    bool stalls_unread() const {
        return eventually([this] { return !terminal_takes_output(); }, std::chrono::milliseconds(wait_limit_ms));
    }

    // Whether the program ends within the wait limit, while nobody reads the terminal.
    bool ends_unread() {
        return eventually([this] { return exited(); }, std::chrono::milliseconds(wait_limit_ms));
    }

private:
    std::string name_;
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

const std::string depth_question = "Глубина рекурсии";
// Some 805 million lines: many seconds of drawing on one thread, which the phase asks for.
const std::string long_figure = "3 14 3 0.45 0 0.5 0.45 0.55 0 1.0\n";

struct phase {
    const char* name;
    std::vector<std::string> env;  // besides the output file
    // Brings the program to the phase; false if it never got there.
    bool (*reach)(on_a_terminal& t, const std::string& folder);
    bool figure_written;  // by the time the phase is reached
};

const phase phases[] = {
    {"dialogue", {},
     [](on_a_terminal& t, const std::string&) {
         t.read_until([&] { return t.out.find("(например, 4): ") != std::string::npos; });
         t.type("4\n");
         return t.read_until([&] { return t.out.find(depth_question) != std::string::npos; });
     },
     false},
    {"long_drawing", {"SELFSIM_THREADS=1"},
     [](on_a_terminal& t, const std::string& folder) {
         t.type(long_figure);
         // The last row tells the lines drawn once the drawing has lasted a second; the
         // file, unnamed until it is complete, is still being drawn.
         return t.read_until([&] { return t.out.find("линий ") != std::string::npos; }) && t.writes_in(folder) &&
                files_in(folder).empty();
     },
     false},
    {"key_wait_after_the_drawing", {"SELFSIM_DRIVER=terminal"},
     [](on_a_terminal& t, const std::string& folder) {
         t.type("4 2 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
         // The file is written before the last row says that a key ends the program.
         return t.read_until([&] { return t.out.find("фигура готова") != std::string::npos; }) &&
                files_in(folder) == std::vector<std::string>{"figure.png"};
     },
     true},
};

struct ending_signal {
    const char* name;
    int number;
    const char* typed;  // the key that sends it on the terminal, or null: sent by kill
    bool dumps_core;  // then with no core file in the test's folder
};

const ending_signal ending_signals[] = {
    {"sigint_typed_as_ctrl_c", SIGINT, "\x03", false},
    {"sigquit_typed_as_ctrl_backslash", SIGQUIT, "\x1c", true},
    {"sigterm", SIGTERM, nullptr, false},
    {"sighup", SIGHUP, nullptr, false},
    // Beyond the usual three: the limits' signals, timers and the users' own.
    {"sigxcpu", SIGXCPU, nullptr, true},
    {"sigxfsz", SIGXFSZ, nullptr, true},
    {"sigalrm", SIGALRM, nullptr, false},
    {"sigusr1", SIGUSR1, nullptr, false},
    {"sigusr2", SIGUSR2, nullptr, false},
    {"sigvtalrm", SIGVTALRM, nullptr, false},
    {"sigprof", SIGPROF, nullptr, false},
    {"sigrtmin", SIGRTMIN, nullptr, false},
};

// Each phase with each signal: a test of its own, so that they run side by side.
struct signal_case {
    const phase* during;
    const ending_signal* sig;
};

void PrintTo(const signal_case& c, std::ostream* out) { *out << c.during->name << ", " << c.sig->name; }

std::vector<signal_case> signal_cases() {
    std::vector<signal_case> cases;
    for (const phase& p : phases)
        for (const ending_signal& e : ending_signals) cases.push_back({&p, &e});
    return cases;
}

class signal_in_a_phase : public testing::TestWithParam<signal_case> {};

TEST_P(signal_in_a_phase, ends_the_program_by_the_signal_and_gives_the_terminal_back) {
    const phase& p = *GetParam().during;
    const ending_signal& sig = *GetParam().sig;
    const std::string folder = scratch_folder();
    std::vector<std::string> env = p.env;
    env.push_back("SELFSIM_OUTPUT=" + folder + "/figure.png");
    on_a_terminal t("gencurve", env,
                    sig.dumps_core ? std::vector<std::pair<int, rlim_t>>{{RLIMIT_CORE, 0}}
                                   : std::vector<std::pair<int, rlim_t>>{});
    ASSERT_TRUE(p.reach(t, folder)) << "the program never reached the phase; it wrote:\n" << t.out;
    if (sig.typed)
        t.type(sig.typed);
    else
        t.signal(sig.number);
    EXPECT_EQ(t.ending_status(), 128 + sig.number);
    EXPECT_TRUE(t.signalled()) << "a script that ran the program would not see the signal";
    EXPECT_TRUE(same_mode(t.terminal_mode(), t.first_terminal_mode())) << "the terminal was left in another mode";
    expect_screen_given_back(t.out);
    EXPECT_EQ(files_in(folder), p.figure_written ? std::vector<std::string>{"figure.png"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(signals, signal_in_a_phase, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<signal_case>& info) {
                             return std::string(info.param.during->name) + "_" + info.param.sig->name;
                         });

// A terminal that takes no more output (Ctrl-S typed, or nobody reading it) holds no
// signal up: the program ends by it, the terminal's mode given back, and what leaves the
// alternate screen reaches the terminal once it takes output again.
struct stall_case {
    const char* name;
    const char* typed;
    int sig;
};

void PrintTo(const stall_case& c, std::ostream* out) { *out << c.name; }

class signal_on_a_stalled_terminal : public testing::TestWithParam<stall_case> {};

TEST_P(signal_on_a_stalled_terminal, ends_the_program) {
    const stall_case& c = GetParam();
    const std::string folder = scratch_folder();
    on_a_terminal t("gencurve", {"SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"});
    t.type(long_figure);
    ASSERT_TRUE(t.read_until([&] { return t.out.find("\x1b[?1049h") != std::string::npos; })) << t.out;
    t.type(c.typed);
    // Unread, the growing picture fills the terminal's buffer, while the file is
    // still being drawn.
    ASSERT_TRUE(t.stalls_unread());
    ASSERT_TRUE(t.writes_in(folder) && files_in(folder).empty()) << "the drawing ended first";
    t.signal(c.sig);
    // The program waits on the terminal half a second at most; this only bounds a
    // hang, on a loaded machine too.
    EXPECT_TRUE(t.ends_unread());
    EXPECT_EQ(t.ending_status(), 128 + c.sig);
    EXPECT_TRUE(same_mode(t.terminal_mode(), t.first_terminal_mode())) << "the terminal was left in another mode";
    EXPECT_TRUE(t.out.ends_with("\x1b[?25h\x1b[?1049l")) << t.out.substr(t.out.size() - 200);
    EXPECT_EQ(files_in(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(signals, signal_on_a_stalled_terminal,
                         testing::Values(stall_case{"output_stopped_by_ctrl_s_sigterm", "\x13", SIGTERM},
                                         stall_case{"output_stopped_by_ctrl_s_sigint", "\x13", SIGINT},
                                         stall_case{"output_stopped_by_ctrl_s_sighup", "\x13", SIGHUP},
                                         stall_case{"nobody_reads_sigterm", "", SIGTERM},
                                         stall_case{"nobody_reads_sigint", "", SIGINT},
                                         stall_case{"nobody_reads_sighup", "", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under nohup a hangup must not end the drawing: a signal ignored at the start stays so.
TEST(signals, one_ignored_at_the_start_stays_ignored) {
    const std::string folder = scratch_folder();
    // Some 67 million lines on one thread: over half a second, time to find the file open.
    on_a_terminal t("gencurve",
                    {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", "SELFSIM_OUTPUT=" + folder + "/figure.png"}, {},
                    [] { signal(SIGHUP, SIG_IGN); });
    t.type("1 13 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
    ASSERT_TRUE(t.read_until([&] { return t.writes_in(folder); }));
    t.signal(SIGHUP);
    EXPECT_EQ(t.ending_status(), 0) << t.out;
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"figure.png"});
}

}  // namespace
