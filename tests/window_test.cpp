// The window screen as a user meets it: gencurve run with piped answers under a private
// X server (Xvfb), its window read back through Xlib and compared with the PNG that the
// same answers give, keys typed with xdotool, the window closed as a window manager does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/png_reader.h"
#include "tests/run_program.h"
#include "testing/x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

const char* const koch_answers = "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";
// 4^14 = 268 million lines on the segment base: seconds of drawing on one thread, which
// start_long() asks for (on every CPU it can take a fraction of a second). A test that
// must act while it is drawn freezes the program there (freeze_mid_drawing()).
const char* const long_answers = "1\n14\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";
// Xvfb's screen: 640x480 fits it once, 301x203 three times.
const char* const screen_size = "1024x768x24";
// What a test waits for comes at once on an idle machine; these only bound a hang, on a
// loaded machine and in the sanitized build.
constexpr auto state_limit = 60s;
// The long figure drawn to its end in the sanitized build on a loaded machine.
constexpr auto drawing_limit = 300s;

// A program started with program_settings(`settings`), `answers` on its standard input:
// piped, or typed on a terminal that is its standard input alone.
class program {
public:
    program(const std::vector<std::string>& argv, const std::vector<std::string>& settings, const std::string& answers,
            child_streams streams = child_streams::pipes)
        : child_([&] {
              child_options o;
              o.argv = argv;
              o.env = program_settings(settings);
              o.streams = streams;
              return o;
          }()) {
        child_.give(answers);
        child_.end_input();
    }

    pid_t pid() const { return child_.pid(); }
    int terminal() const { return child_.terminal(); }
    bool running() { return !child_.ended(); }
    // The status, or none while it still runs after `timeout`.
    std::optional<int> wait_for_exit(milliseconds timeout) {
        child_.wait(int(timeout.count()));
        return child_.status() >= 0 ? std::optional<int>(child_.status()) : std::nullopt;
    }
    // Stops every thread of the program where it is, or lets them go on: what the test
    // does in between reaches the program at one instant of its run.
    bool freeze() {
        if (kill(pid(), SIGSTOP) != 0) return false;
        return eventually([this] { return all_threads_stopped(); }, state_limit);
    }
    void thaw() const { kill(pid(), SIGCONT); }
    std::string out() {
        child_.read_for(0);
        return child_.out;
    }
    std::string err() {
        child_.read_for(0);
        return child_.err;
    }
    // User and system time used so far, in clock ticks.
    long cpu_ticks() const {
        const std::string stat = read_file("/proc/" + std::to_string(pid()) + "/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string skip;
        for (int i = 3; i < 14; ++i) fields >> skip;
        long user = 0, system = 0;
        fields >> user >> system;
        return user + system;
    }

private:
    bool all_threads_stopped() const {
        std::error_code error;
        bool any = false;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid()) + "/task", error)) {
            const std::string stat = read_file(task.path() / "stat");
            const size_t state = stat.rfind(')');
            if (state == std::string::npos || state + 2 >= stat.size() || stat[state + 2] != 'T') return false;
            any = true;
        }
        return any;
    }

    child_process child_;
};

// Ended with `status`, or by the signal that a status above 128 stands for, as a shell
// tells them apart: not at all.
bool exited_with(const std::optional<int>& status, int code) { return status && *status == code; }

bool terminal_is_raw(int terminal) {
    struct termios mode;
    return tcgetattr(terminal, &mode) == 0 && !(mode.c_lflag & ICANON);
}

bool terminal_restored(int terminal) {
    struct termios mode;
    return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == tcflag_t(ICANON | ECHO);
}

rgb_image read_png(const fs::path& path) {
    rgb_image img;
    return read_png(path.string(), img) ? img : rgb_image{};
}

void write_png(const rgb_image& img, const fs::path& path) {
    std::vector<uint8_t> bytes;
    for (const uint32_t c : img.pixels) bytes.insert(bytes.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(img.width);
    png.height = png_uint_32(img.height);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr);
}

// "" when `shot` is `width` x `height` and shows `frame` at `zoom` in its middle (left
// and top rounded down), black around it; else the first difference.
uint32_t pixel(const rgb_image& img, int x, int y) { return img.pixels[size_t(y) * size_t(img.width) + size_t(x)]; }

std::string difference(const rgb_image& shot, const rgb_image& frame, int zoom, int width, int height) {
    std::ostringstream d;
    if (shot.width != width || shot.height != height) {
        d << "the picture is " << shot.width << "x" << shot.height << ", expected " << width << "x" << height;
        return d.str();
    }
    const int left = (width - frame.width * zoom) / 2, top = (height - frame.height * zoom) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = x - left, fy = y - top;
            const bool inside = fx >= 0 && fy >= 0 && fx < frame.width * zoom && fy < frame.height * zoom;
            const uint32_t want = inside ? pixel(frame, fx / zoom, fy / zoom) : 0;
            if (pixel(shot, x, y) != want) {
                d << "pixel (" << x << ", " << y << ") is 0x" << std::hex << pixel(shot, x, y) << ", expected 0x"
                  << want;
                return d.str();
            }
        }
    return "";
}

std::string same_picture(const rgb_image& written, const rgb_image& frame) {
    return difference(written, frame, 1, frame.width, frame.height);
}

// The files of this process's tests, all in one private folder, which is the programs'
// HOME, XDG_CACHE_HOME and TMPDIR as well, so that what the graphics stack keeps of its
// own (the GL driver's shader cache) stays in it too: a test's folder goes when the test
// passes, the private folder when every test has passed; after a failure both stay and
// the private folder is named.
class private_folders : public testing::EmptyTestEventListener {
public:
    static fs::path root;

    void OnTestProgramStart(const testing::UnitTest&) override {
        std::string path = (fs::path(testing::TempDir()) / "window_test-XXXXXX").string();
        if (!mkdtemp(path.data())) std::abort();
        root = path;
        for (const char* folder : {"home", "home/.cache", "tmp"}) fs::create_directory(root / folder);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "home/.cache").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (!test.result()->Failed()) fs::remove_all(folder_of(test));
    }
    void OnTestProgramEnd(const testing::UnitTest& tests) override {
        if (tests.Failed())
            std::cerr << "The tests' files are kept in " << root.string() << "\n";
        else
            fs::remove_all(root);
    }

    static fs::path folder_of(const testing::TestInfo& test) {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        for (char& c : name)
            if (c == '/') c = '_';
        return root / name;
    }
};
fs::path private_folders::root;
[[maybe_unused]] const bool listening =
    (testing::UnitTest::GetInstance()->listeners().Append(new private_folders), true);

// A fresh empty folder named after the test, with an empty folder "figure" in it.
fs::path fresh_directory() {
    const fs::path dir = private_folders::folder_of(*testing::UnitTest::GetInstance()->current_test_info());
    fs::remove_all(dir);
    fs::create_directories(dir / "figure");
    return dir;
}

// A key typed on the keyboard while the window has the focus.
bool type_key(const x_server& x, x_server::window w, const char* key = "space") {
    program xdotool({"xdotool", "windowfocus", "--sync", std::to_string(w), "key", key}, {x.setting()}, "");
    return exited_with(xdotool.wait_for_exit(state_limit), 0);
}

class window : public testing::Test {
protected:
    void SetUp() override {
        // In the sanitized build: the graphics stack (D-Bus, the GL driver that SDL unloads)
        // leaves allocations of its own behind at exit; leaks are looked for in every other run.
        setenv("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=0", 0);
#ifdef SELFSIM_SANITIZED
        // With the sanitizers' timing, the GL library's rasterizer threads were seen to
        // write into a buffer already gone when the window is destroyed mid-frame (some runs
        // in ten): the library rasterizes on the window's own thread instead.
        setenv("LP_NUM_THREADS", "0", 0);
#endif
        if (!x.installed()) GTEST_SKIP() << x.failure();
        ASSERT_EQ(x.failure(), "");
        dir = fresh_directory();
    }
    fs::path figure(const char* name) const { return dir / "figure" / name; }

    // The PNG that the answers give with no screen: what the window must show.
    rgb_image reference(const char* answers, std::vector<std::string> settings = {}) {
        std::erase(settings, "SELFSIM_DRIVER=window");
        settings.push_back("SELFSIM_DRIVER=none");
        settings.push_back("SELFSIM_OUTPUT=" + (dir / "reference.png").string());
        program run({program_path("gencurve")}, settings, answers);
        EXPECT_TRUE(exited_with(run.wait_for_exit(state_limit), 0)) << run.err();
        return read_png(dir / "reference.png");
    }

    std::string output_setting() const { return "SELFSIM_OUTPUT=" + figure("shown.png").string(); }

    std::unique_ptr<program> start(const char* answers, std::vector<std::string> settings) {
        settings.push_back(x.setting());
        return std::make_unique<program>(std::vector<std::string>{program_path("gencurve")}, settings, answers);
    }
    std::unique_ptr<program> start_long(std::vector<std::string> settings) {
        settings.push_back("SELFSIM_THREADS=1");
        return start(long_answers, settings);
    }

    x_server::window wait_for_window() {
        x_server::window w = 0;
        eventually([&] { return (w = x.find("gencurve")) != 0; }, state_limit);
        return w;
    }

    // Waits until the long figure shows in the window, then freezes the program there,
    // seconds of drawing short of its end; false if it never got there.
    bool freeze_mid_drawing(program& run, x_server::window w) {
        if (!eventually([&] { return shows_some_white(w); }, state_limit) || !run.freeze()) return false;
        return x.title(w).ends_with("%), Esc остановит");
    }

    // Waits until the figure is complete and its file written: the title says a key ends the program.
    bool waits_for_a_key(x_server::window w, milliseconds limit = state_limit) const {
        return eventually([&] { return x.title(w) == "gencurve: фигура готова, любая клавиша завершает программу"; },
                          limit);
    }

    // Waits until the window is `width` x `height` and shows `frame` at `zoom` in its
    // middle; "" or the last difference, with the window's picture saved beside the test's files.
    std::string shows(x_server::window w, const rgb_image& frame, int zoom, int width, int height) {
        std::string last;
        rgb_image shot;
        if (eventually(
                [&] {
                    shot = x.grab(w);
                    last = difference(shot, frame, zoom, width, height);
                    return last.empty();
                },
                state_limit))
            return "";
        write_png(shot, dir / "window.png");
        return last + " (the window is in " + (dir / "window.png").string() + ")";
    }

    bool shows_some_white(x_server::window w) const {
        const rgb_image shot = x.grab(w);
        return std::find(shot.pixels.begin(), shot.pixels.end(), 0xffffffu) != shot.pixels.end();
    }

    bool figure_folder_empty() const { return fs::is_empty(dir / "figure"); }

    x_server x{screen_size};
    fs::path dir;
};

// A case of a table prints as its name.
template <class table_case>
requires requires(table_case c) { c.name; }
void PrintTo(const table_case& c, std::ostream* out) { *out << c.name; }

struct zoom_case {
    const char* name;
    std::vector<std::string> settings;
    int zoom;
};

class window_zoom : public window, public testing::WithParamInterface<zoom_case> {};

TEST_P(window_zoom, shows_the_frame_pixel_for_pixel_until_a_key) {
    const rgb_image frame = reference(koch_answers, GetParam().settings);
    ASSERT_GT(frame.width, 0);
    std::vector<std::string> settings = GetParam().settings;
    settings.push_back(output_setting());
    auto run = start(koch_answers, settings);
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    const int zoom = GetParam().zoom;
    EXPECT_EQ(shows(w, frame, zoom, frame.width * zoom, frame.height * zoom), "");

    ASSERT_TRUE(waits_for_a_key(w)) << x.title(w);
    const long before = run->cpu_ticks();
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(run->cpu_ticks() - before, sysconf(_SC_CLK_TCK) / 20) << "the wait for a key spins";

    ASSERT_TRUE(type_key(x, w));
    EXPECT_TRUE(exited_with(run->wait_for_exit(state_limit), 0)) << run->err();
    EXPECT_EQ(x.find("gencurve"), 0u);
    const rgb_image written = read_png(figure("shown.png"));
    EXPECT_EQ(same_picture(written, frame), "");
}

INSTANTIATE_TEST_SUITE_P(
    cases, window_zoom,
    testing::Values(zoom_case{"detected_640x480_once", {}, 1},
                    // Odd sides on both axes catch a swapped or rounded zoom.
                    zoom_case{"forced_301x203_three_times", {"SELFSIM_DRIVER=window", "SELFSIM_SIZE=301x203"}, 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(window, scales_and_letterboxes_when_resized) {
    const std::vector<std::string> size = {"SELFSIM_SIZE=301x203"};
    const rgb_image frame = reference(koch_answers, size);
    auto run = start(koch_answers, size);
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    ASSERT_EQ(shows(w, frame, 3, 903, 609), "");
    struct size_case {
        int width, height, zoom;
    };
    for (const size_case c : {size_case{1000, 609, 3}, size_case{903, 700, 3}, size_case{602, 700, 2}}) {
        x.resize(w, unsigned(c.width), unsigned(c.height));
        EXPECT_EQ(shows(w, frame, c.zoom, c.width, c.height), "");
    }
    ASSERT_TRUE(type_key(x, w));
    EXPECT_TRUE(exited_with(run->wait_for_exit(state_limit), 0)) << run->err();
}

TEST_F(window, keeps_a_key_pressed_while_drawing_for_the_wait) {
    auto run = start_long({output_setting()});
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    ASSERT_TRUE(freeze_mid_drawing(*run, w)) << "the growing figure is not shown: " << x.title(w);
    const bool typed = type_key(x, w);
    run->thaw();
    ASSERT_TRUE(typed);
    EXPECT_TRUE(exited_with(run->wait_for_exit(drawing_limit), 0)) << run->err();
    EXPECT_TRUE(fs::exists(figure("shown.png")));
}

// What the test does to the program's window, or to the program.
struct scene {
    x_server& x;
    x_server::window w;
    pid_t pid;
};

struct interruption {
    const char* name;
    bool with_file;
    void (*act)(const scene&);
    int status;
};

class window_interrupted : public window, public testing::WithParamInterface<interruption> {};

TEST_P(window_interrupted, ends_at_once_mid_drawing_and_writes_nothing) {
    auto run = start_long(GetParam().with_file ? std::vector{output_setting()} : std::vector<std::string>{});
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    // Frozen, the program cannot draw to the end before what the test does reaches it; if
    // it does not stop at once, it draws on to the end and writes the file.
    ASSERT_TRUE(freeze_mid_drawing(*run, w)) << "the growing figure is not shown: " << x.title(w);
    GetParam().act({x, w, run->pid()});
    run->thaw();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(exited_with(run->wait_for_exit(drawing_limit), GetParam().status)) << run->err();
    EXPECT_TRUE(figure_folder_empty());
    // A drawing stopped by the user or by the display lost says so when it leaves a file
    // unwritten: a script learns that it did not get the file it asked for.
    if (GetParam().status == 1) {
        EXPECT_NE(run->err().find("Рисование прервано: файл "), std::string::npos) << run->err();
    } else if (GetParam().status == 0) {
        EXPECT_EQ(run->err(), "");
    }
}

void press_escape(const scene& s) { ASSERT_TRUE(type_key(s.x, s.w, "Escape")); }
void close_window(const scene& s) { s.x.ask_to_close(s.w); }
void destroy_window(const scene& s) { s.x.destroy(s.w); }
void kill_connection(const scene& s) { s.x.kill_client(s.w); }
void send_sigint(const scene& s) { kill(s.pid, SIGINT); }

INSTANTIATE_TEST_SUITE_P(
    cases, window_interrupted,
    testing::Values(
        interruption{"window_closed", true, close_window, 1},
        interruption{"window_closed_without_a_file", false, close_window, 0},
        // The display lost in any way ends the program as a closed window does.
        interruption{"window_destroyed", true, destroy_window, 1},
        interruption{"connection_killed", true, kill_connection, 1},
        interruption{"connection_killed_without_a_file", false, kill_connection, 0},
        interruption{"server_gone", true, [](const scene& s) { s.x.stop(); }, 1},
        interruption{"escape", true, press_escape, 1},
        interruption{"escape_without_a_file", false, press_escape, 0},
        interruption{"ctrl_c_typed_in_the_window", true,
                     [](const scene& s) { ASSERT_TRUE(type_key(s.x, s.w, "ctrl+c")); }, 130},
        interruption{"ctrl_c", true, send_sigint, 130},
        // No handler of the platform's is there yet, and SDL's own would turn
        // Ctrl-C into a quiet close with status 0.
        interruption{"ctrl_c_without_a_file", false, send_sigint, 130}),
    [](const auto& info) { return info.param.name; });

struct wait_ending {
    const char* name;
    bool stdin_is_terminal;
    std::function<void(x_server&, x_server::window, int terminal)> act;
};

class window_wait : public window, public testing::WithParamInterface<wait_ending> {};

TEST_P(window_wait, ends_and_writes_the_figure) {
    const rgb_image frame = reference(koch_answers);
    auto run = std::make_unique<program>(
        std::vector<std::string>{program_path("gencurve")}, std::vector<std::string>{x.setting(), output_setting()},
        koch_answers, GetParam().stdin_is_terminal ? child_streams::input_terminal : child_streams::pipes);
    const int terminal = run->terminal();
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    EXPECT_EQ(shows(w, frame, 1, frame.width, frame.height), "");
    ASSERT_TRUE(waits_for_a_key(w)) << x.title(w);
    GetParam().act(x, w, terminal);
    EXPECT_TRUE(exited_with(run->wait_for_exit(state_limit), 0)) << run->err();
    EXPECT_EQ(x.find("gencurve"), 0u);
    EXPECT_EQ(same_picture(read_png(figure("shown.png")), frame), "");
    if (terminal < 0) return;
    EXPECT_TRUE(terminal_restored(terminal)) << "the terminal was left raw";
}

INSTANTIATE_TEST_SUITE_P(
    cases, window_wait,
    testing::Values(wait_ending{"key_in_the_terminal", true,
                                [](x_server&, x_server::window, int terminal) {
                                    // The key is read once the terminal is raw; typed before, it
                                    // would wait in the line being edited.
                                    ASSERT_TRUE(eventually([&] { return terminal_is_raw(terminal); }, state_limit));
                                    ASSERT_EQ(write(terminal, "x", 1), 1);
                                }},
                    wait_ending{"window_closed", false,
                                [](x_server& x, x_server::window w, int) { x.ask_to_close(w); }},
                    // A display lost while the key is awaited counts as the key.
                    wait_ending{"window_destroyed", false, [](x_server& x, x_server::window w, int) { x.destroy(w); }},
                    wait_ending{"connection_killed_answers_from_a_terminal", true,
                                [](x_server& x, x_server::window w, int) { x.kill_client(w); }},
                    wait_ending{"server_gone", true, [](x_server& x, x_server::window, int) { x.stop(); }}),
    [](const auto& info) { return info.param.name; });

// A program whose answers are typed on a pseudo-terminal, which `terminal` then plays.
std::unique_ptr<program> start_on_terminal(const char* answers, const std::vector<std::string>& settings,
                                           int& terminal) {
    auto run = std::make_unique<program>(std::vector<std::string>{program_path("gencurve")}, settings, answers,
                                         child_streams::input_terminal);
    terminal = run->terminal();
    return run->pid() > 0 ? std::move(run) : nullptr;
}

struct terminal_key {
    const char* name;
    const char* key;
    int status;
    bool written;
};

class window_terminal_key : public window, public testing::WithParamInterface<terminal_key> {};

// With the answers typed on a terminal, its keys count as the window's while the figure is
// drawn: Esc there stops the drawing at once, another key is kept for the wait. Either
// way the terminal is given back as it was.
TEST_P(window_terminal_key, typed_during_the_drawing_counts_as_the_windows) {
    int terminal = -1;
    auto run = start_on_terminal(long_answers, {x.setting(), output_setting(), "SELFSIM_THREADS=1"}, terminal);
    ASSERT_TRUE(run);
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    ASSERT_TRUE(freeze_mid_drawing(*run, w)) << "the growing figure is not shown: " << x.title(w);
    EXPECT_TRUE(terminal_is_raw(terminal)) << "the terminal is read only once the figure is complete";
    const char* const key = GetParam().key;
    const bool typed = write(terminal, key, strlen(key)) == ssize_t(strlen(key));
    run->thaw();
    ASSERT_TRUE(typed);
    EXPECT_TRUE(exited_with(run->wait_for_exit(drawing_limit), GetParam().status)) << run->err();
    EXPECT_EQ(fs::exists(figure("shown.png")), GetParam().written);
    EXPECT_TRUE(terminal_restored(terminal)) << "the terminal was left raw";
}

INSTANTIATE_TEST_SUITE_P(cases, window_terminal_key,
                         testing::Values(terminal_key{"escape_stops_the_drawing", "\x1b", 1, false},
                                         // An arrow key's sequence begins with Esc and stops nothing.
                                         terminal_key{"arrow_kept_for_the_wait", "\x1b[A", 0, true},
                                         terminal_key{"letter_kept_for_the_wait", "x", 0, true}),
                         [](const auto& info) { return info.param.name; });

struct piped_answers_key {
    const char* name;
    const char* answers;
    bool mid_drawing;  // the key pressed while the figure is drawn, else once it is complete
    const char* key;  // by its tmux name
};

class window_piped_answers : public window, public testing::WithParamInterface<piped_answers_key> {};

// With the answers from a file, as a user runs a gallery's command in a terminal on the
// desktop, the keys typed in that terminal count as the window's, as they do when the
// answers are typed: Esc stops the drawing, another key ends the wait. None of them stays
// for the shell, which then reads a line of its own.
TEST_P(window_piped_answers, keys_typed_in_the_terminal_reach_the_window_and_not_the_shell) {
    // A short folder: a socket's path has room for some hundred bytes.
    const std::string folder = scratch_folder(), answers = folder + "/answers.txt";
    {
        std::ofstream(answers) << GetParam().answers;
    }
    tmux_pane pane(folder + "/tmux", interactive_shell, 80, 24);
    ASSERT_TRUE(pane.found()) << "tmux is needed: scripts/bootstrap test installs it";
    const auto screen = [&] {
        std::string text;
        for (const std::string& row : pane.screen()) text += row + "|\n";
        return text;
    };
    ASSERT_TRUE(eventually([&] { return screen().find("$|") != std::string::npos; }, state_limit)) << screen();
    pane.type_line(x.setting() + " SELFSIM_DRIVER=window SELFSIM_THREADS=1 " + program_path("gencurve") + " < " +
                   answers + "; echo \"exit status $?\"");
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << screen();
    if (GetParam().mid_drawing) {
        ASSERT_TRUE(eventually([&] { return x.title(w).ends_with("%), Esc остановит"); }, state_limit)) << x.title(w);
    } else {
        ASSERT_TRUE(waits_for_a_key(w)) << x.title(w);
    }
    pane.press(GetParam().key);
    ASSERT_TRUE(eventually([&] { return screen().find("exit status 0|") != std::string::npos; }, state_limit))
        << screen() << x.title(w);
    EXPECT_EQ(x.find("gencurve"), 0u);
    // The shell's prompt follows with nothing typed on it.
    EXPECT_TRUE(eventually([&] { return screen().find("exit status 0|\n$|\n") != std::string::npos; }, state_limit))
        << screen();
    pane.type_line("echo \"the shell reads $((6 * 7))\"");
    EXPECT_TRUE(eventually([&] { return screen().find("|\nthe shell reads 42|\n") != std::string::npos; }, state_limit))
        << screen();
}

INSTANTIATE_TEST_SUITE_P(cases, window_piped_answers,
                         testing::Values(piped_answers_key{"escape_stops_the_drawing", long_answers, true, "Escape"},
                                         piped_answers_key{"a_key_ends_the_wait", koch_answers, false, "x"}),
                         [](const auto& info) { return info.param.name; });

// On a quiet machine stopping takes a few milliseconds; this bounds it on a loaded one.
#ifdef SELFSIM_SANITIZED
constexpr double timing_slack = 5;
#else
constexpr double timing_slack = 1;
#endif
constexpr auto stopped_within = milliseconds(long(300 * timing_slack));

class window_deep_figure : public window, public testing::WithParamInterface<bool> {};

// The deepest figure of few lines, a 32767-gon at depth 32767 (32767 lines, 32768 calls
// each), tells its progress at once and stops at once, for Esc in the window or on the
// terminal where its answers were typed.
TEST_P(window_deep_figure, tells_its_progress_and_stops_at_once) {
    const bool in_window = GetParam();
    int terminal = -1;
    auto run = start_on_terminal("32767\n32767\n0\n1.0\n", {x.setting()}, terminal);
    ASSERT_TRUE(run);
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    // Told while the first lines are drawn, long before the end: the window's start, which
    // takes over 200 ms beside five other window tests, is no part of it.
    EXPECT_TRUE(eventually([&] { return x.title(w).starts_with("gencurve: линий "); }, state_limit)) << x.title(w);
    ASSERT_TRUE(eventually([&] { return terminal_is_raw(terminal); }, state_limit));
    program focus({"xdotool", "windowfocus", "--sync", std::to_string(w)}, {x.setting()}, "");
    ASSERT_TRUE(exited_with(focus.wait_for_exit(state_limit), 0));
    ASSERT_TRUE(x.title(w).ends_with("%), Esc остановит")) << "drawn before the key: " << x.title(w);
    const auto pressed = std::chrono::steady_clock::now();
    if (in_window) {
        program key({"xdotool", "key", "Escape"}, {x.setting()}, "");
        ASSERT_TRUE(exited_with(key.wait_for_exit(state_limit), 0));
    } else {
        ASSERT_EQ(write(terminal, "\x1b", 1), 1);
    }
    const std::optional<int> status = run->wait_for_exit(state_limit);
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_TRUE(exited_with(status, 0)) << run->err();
    EXPECT_LE(took, stopped_within);
    EXPECT_TRUE(terminal_restored(terminal)) << "the terminal was left raw";
}

INSTANTIATE_TEST_SUITE_P(cases, window_deep_figure, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "escape_in_the_window" : "escape_on_the_terminal"; });

TEST_F(window, title_tells_the_lines_drawn_then_that_a_key_ends) {
    auto run = start_long({});
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    std::string title;
    // 4^14 lines on the segment base.
    EXPECT_TRUE(eventually(
        [&] {
            title = x.title(w);
            return title.starts_with("gencurve: линий ") && title.find(" из 268 435 456 (") != std::string::npos &&
                   title.ends_with("%), Esc остановит");
        },
        state_limit))
        << title;
    EXPECT_TRUE(waits_for_a_key(w, drawing_limit)) << x.title(w);
    ASSERT_TRUE(type_key(x, w));
    EXPECT_TRUE(exited_with(run->wait_for_exit(state_limit), 0)) << run->err();
}

// The file is written when the figure is complete, so a signal during the wait keeps it.
TEST_F(window, a_signal_during_the_wait_keeps_the_written_figure) {
    const rgb_image frame = reference(koch_answers);
    auto run = start(koch_answers, {output_setting()});
    const x_server::window w = wait_for_window();
    ASSERT_NE(w, 0u) << run->err();
    ASSERT_TRUE(waits_for_a_key(w)) << x.title(w);
    kill(run->pid(), SIGTERM);
    EXPECT_TRUE(exited_with(run->wait_for_exit(state_limit), 143)) << run->err();
    EXPECT_EQ(same_picture(read_png(figure("shown.png")), frame), "");
    EXPECT_EQ(files_in((dir / "figure").string()), std::vector<std::string>{"shown.png"});
}

// A figure that cannot be written ends the program at once, with status 1 and the reason,
// instead of a window that waits for a key as if all were well.
TEST_F(window, a_figure_not_written_ends_without_waiting_for_a_key) {
    if (mount("tmpfs", figure("").c_str(), "tmpfs", 0, "size=4k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    auto run = start(koch_answers, {output_setting()});
    const std::optional<int> status = run->wait_for_exit(state_limit);
    umount2(figure("").c_str(), MNT_DETACH);
    EXPECT_TRUE(exited_with(status, 1)) << run->err();
    EXPECT_NE(run->err().find(figure("shown.png").string() + ": не удаётся записать фигуру: "), std::string::npos)
        << run->err();
}

// Out of descriptors SDL finds no display: the reason says what is short instead. Each
// limit up to the one where the window opens fails so.
TEST_F(window, out_of_descriptors_the_reason_says_so) {
#if defined(__has_feature)
#if __has_feature(undefined_behavior_sanitizer) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' own checks need descriptors: without them every virtual call is a report";
#endif
#endif
    int refused = 0;
    for (int limit = 5; limit <= 16; ++limit) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        program run({"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\"", program_path("gencurve")},
                    {x.setting(), "SELFSIM_DRIVER=window"}, koch_answers);
        // Refused, the program ends; else its window opens and waits for its key.
        ASSERT_TRUE(eventually([&] { return !run.running() || x.find("gencurve") != 0; }, state_limit)) << run.err();
        if (run.running()) break;
        const std::optional<int> status = run.wait_for_exit(0ms);
        EXPECT_TRUE(exited_with(status, 1)) << run.err();
        EXPECT_NE(run.err().find("SELFSIM_DRIVER=window: не удаётся "), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("открыто слишком много файлов"), std::string::npos) << run.err();
        ++refused;
    }
    EXPECT_GT(refused, 0);
}

// The frame reduced to `w` x `h`: a pixel lit when any pixel of the frame under it is.
rgb_image reduced(const rgb_image& frame, int w, int h) {
    rgb_image small;
    small.width = w;
    small.height = h;
    small.pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (pixel(frame, x, y))
                small.pixels[size_t(int64_t(y) * h / frame.height) * size_t(w) + size_t(int64_t(x) * w / frame.width)] =
                    pixel(frame, x, y);
    return small;
}

// On a display smaller than the frame the window shows it reduced, and no line of the
// closed square curve vanishes: every lit pixel of the PNG has a lit pixel at its place.
TEST(window_smaller_than_the_frame, keeps_every_line_visible) {
    setenv("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=0", 0);
    const x_server x("400x300x24");
    if (!x.installed()) GTEST_SKIP() << x.failure();
    ASSERT_EQ(x.failure(), "");
    const fs::path dir = fresh_directory();
    const char* const answers = "5\n0.4\n";
    program drawn({program_path("sqcurve")}, {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + (dir / "ref.png").string()},
                  answers);
    ASSERT_TRUE(exited_with(drawn.wait_for_exit(state_limit), 0)) << drawn.err();
    const rgb_image frame = read_png(dir / "ref.png");
    ASSERT_EQ(frame.width, 640);

    program run({program_path("sqcurve")}, {x.setting()}, answers);
    x_server::window w = 0;
    ASSERT_TRUE(eventually([&] { return (w = x.find("sqcurve")) != 0; }, state_limit)) << run.err();
    // 640x480 shrunk to the 400x300 screen.
    const rgb_image want = reduced(frame, 400, 300);
    rgb_image shot;
    const bool same = eventually(
        [&] {
            shot = x.grab(w);
            return shot.width == 400 && shot.height == 300 && shot.pixels == want.pixels;
        },
        state_limit);
    if (!same) write_png(shot, dir / "window.png");
    EXPECT_TRUE(same) << "the window is in " << (dir / "window.png").string();
    size_t misplaced = 0;
    for (int y = 0; y < frame.height && shot.width == 400 && shot.height == 300; ++y)
        for (int fx = 0; fx < frame.width; ++fx)
            misplaced += pixel(frame, fx, y) && !pixel(shot, fx * 400 / 640, y * 300 / 480);
    EXPECT_EQ(misplaced, 0u);
    ASSERT_TRUE(type_key(x, w));
    EXPECT_TRUE(exited_with(run.wait_for_exit(state_limit), 0)) << run.err();
}

TEST(window_without_display, forced_fails_the_start) {
    const fs::path dir = fresh_directory();
    program run({program_path("gencurve")},
                {"SELFSIM_DRIVER=window", "SELFSIM_OUTPUT=" + (dir / "figure" / "x.png").string()}, koch_answers);
    EXPECT_TRUE(exited_with(run.wait_for_exit(state_limit), 1));
    EXPECT_EQ(run.out(), "\nГрафика не инициализирована!\n");  // before the first question
    EXPECT_NE(run.err().find("SELFSIM_DRIVER=window: нет дисплея"), std::string::npos) << run.err();
    EXPECT_TRUE(fs::is_empty(dir / "figure"));
}

TEST(window_without_display, detection_goes_on_without_a_window) {
    const fs::path dir = fresh_directory();
    program run({program_path("gencurve")}, {"SELFSIM_OUTPUT=" + (dir / "figure" / "x.png").string()},
                koch_answers);
    EXPECT_TRUE(exited_with(run.wait_for_exit(state_limit), 0)) << run.err();
    EXPECT_EQ(run.err(), "");
    EXPECT_TRUE(fs::exists(dir / "figure" / "x.png"));
}

// A display server that takes the connection and never answers: a socket that listens
// on the X port of a display number and accepts nobody.
struct silent_display {
    int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string setting;
    silent_display() {
        for (int number = 100; number < 1000 && setting.empty(); ++number) {
            sockaddr_in at = {};
            at.sin_family = AF_INET;
            at.sin_port = htons(uint16_t(6000 + number));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(listening, 8) == 0)
                setting = "DISPLAY=127.0.0.1:" + std::to_string(number);
        }
    }
    ~silent_display() { close(listening); }
};

TEST(window_without_display, one_that_does_not_answer_counts_as_none) {
    // SDL has started its graphics stack before the display fails to answer (see `window`).
    setenv("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=0", 0);
    const struct {
        const char* name;
        const char* driver;
        int status;
        const char* err;
    } cases[] = {
        {"forced", "SELFSIM_DRIVER=window", 1, "SELFSIM_DRIVER=window: дисплей не отвечает 2 с"},
        {"detected", "SELFSIM_DRIVER=", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fresh_directory();
        const silent_display silent;
        ASSERT_NE(silent.setting, "");
        program run({program_path("gencurve")},
                    {silent.setting, c.driver, "SELFSIM_OUTPUT=" + (dir / "figure" / "x.png").string()},
                    koch_answers);
        EXPECT_TRUE(exited_with(run.wait_for_exit(state_limit), c.status)) << run.err();
        EXPECT_NE(run.err().find(c.err), std::string::npos) << run.err();
        EXPECT_EQ(fs::exists(dir / "figure" / "x.png"), c.status == 0);
    }
}

// The window part, and SDL2 with it, is loaded where a window is tried, and only there.
TEST(window_part, is_loaded_only_where_a_window_is_tried) {
    const struct {
        const char* driver;
        bool loaded;
    } cases[] = {{"none", false}, {"", false}, {"window", true}};  // "": detection, no display named
    const std::string png = scratch_folder() + "/x.png";
    for (const auto& c : cases) {
        const program_run run = run_program(
            "gencurve", koch_answers,
            {"LD_DEBUG=files", std::string("SELFSIM_DRIVER=") + c.driver, "SELFSIM_OUTPUT=" + png});
        for (const char* library : {"/window.so", "libSDL2"})
            EXPECT_EQ(run.err.find(library) != std::string::npos, c.loaded)
                << "SELFSIM_DRIVER=" << c.driver << ", " << library << ":\n" << run.err.substr(0, 2000);
    }
}

// Without its part a program says so where a window is asked for, and draws on without
// one where the window is only detected.
TEST(window_part, missing_fails_a_window_asked_for_and_detection_goes_on) {
    const fs::path dir = fresh_directory();
    fs::create_directories(dir / "bin");
    fs::copy_file(program_path("gencurve"), dir / "bin" / "gencurve");
    const std::string png = (dir / "figure" / "x.png").string();
    program asked({(dir / "bin" / "gencurve").string()}, {"SELFSIM_DRIVER=window", "SELFSIM_OUTPUT=" + png},
                  koch_answers);
    EXPECT_TRUE(exited_with(asked.wait_for_exit(state_limit), 1));
    EXPECT_NE(asked.err().find("SELFSIM_DRIVER=window: не удаётся загрузить часть программы для окна: "), std::string::npos)
        << asked.err();
    EXPECT_TRUE(fs::is_empty(dir / "figure"));
    // A display named where none answers: detection tries the window.
    program detected({(dir / "bin" / "gencurve").string()}, {"DISPLAY=:7919", "SELFSIM_OUTPUT=" + png},
                     koch_answers);
    EXPECT_TRUE(exited_with(detected.wait_for_exit(state_limit), 0)) << detected.err();
    EXPECT_TRUE(fs::exists(png));
    // With no file asked for either, the start fails for the part, not for want of a display.
    program bare({(dir / "bin" / "gencurve").string()}, {"DISPLAY=:7919"}, koch_answers);
    EXPECT_TRUE(exited_with(bare.wait_for_exit(state_limit), 1));
    EXPECT_EQ(bare.err().rfind("не удаётся загрузить часть программы для окна: ", 0), 0u) << bare.err();
    EXPECT_TRUE(bare.err().ends_with("; стандартный вывод не терминал: задайте в SELFSIM_OUTPUT файл .png или .svg\n"))
        << bare.err();
}

// Where the program's own file cannot be seen (/proc hidden), no part is looked for in the
// current folder: one planted there is not loaded, and a window asked for is refused.
TEST(window_part, is_never_loaded_from_the_current_folder) {
#ifdef SELFSIM_SANITIZED
    GTEST_SKIP() << "the sanitizers' run-time reads /proc as the program starts";
#endif
    const fs::path dir = fresh_directory();
    const fs::path planted = dir / "bin" / SELFSIM_WINDOW_PART;
    fs::create_directories(dir / "bin");
    fs::create_directories(planted.parent_path());
    fs::copy_file(SELFSIM_PLANTED_PART, planted);
    const std::string mark = (dir / "loaded").string(), bin = (dir / "bin").string();
    const program_run run = run_program(
        "gencurve", koch_answers,
        run_options{{"SELFSIM_DRIVER=window", "DISPLAY=:7919", "SELFSIM_TEST_PLANTED=" + mark}, [bin] {
                        // A mount namespace of the child's own, with /proc hidden in it.
                        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                            mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || chdir(bin.c_str()) != 0)
                            _exit(77);
                    }});
    if (run.status == 77) GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_FALSE(fs::exists(mark)) << "the planted part was loaded";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("не видно, где лежит программа"), std::string::npos) << run.err;
}

}  // namespace
