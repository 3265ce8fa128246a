/*
 * Runs a built program on piped input and turns what it leaves behind, its status, output, files
 * and SVG, into values a test can check. Both run_program overloads end in run_child_process, with
 * the timeout and sanitizer checks on that path, so each run made through them gets both. draw_svg
 * and expect_end_of_input build on it with a fresh scratch folder, which stays until the test
 * program exits.
 */
#include "tests/run_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

std::string program_path(const std::string& name) { return std::string(SELFSIM_BIN_DIR) + "/" + name; }

std::vector<std::string> program_settings(std::vector<std::string> env) {
    // Put in front of the caller's entries, and only where the test's own environment has no such
    // setting. Aborting keeps a sanitizer report from ending in an exit code that could pass for
    // the program's own.
    if (!std::getenv("ASAN_OPTIONS")) env.insert(env.begin(), "ASAN_OPTIONS=abort_on_error=1");
    if (!std::getenv("UBSAN_OPTIONS")) env.insert(env.begin(), "UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1");
    return env;
}

void expect_no_sanitizer_report(const std::string& name, const std::string& err) {
    // A UBSan line may hold only "runtime error:", without the word Sanitizer.
    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << name << " reported:\n" << err.substr(0, 4000);
}

program_run run_program(const std::string& name, const std::string& input, const std::vector<std::string>& env) {
    return run_program(name, input, run_options{.env = env});
}

program_run run_program(const std::string& name, const std::string& input, const run_options& options) {
    child_options child;
    child.argv = {program_path(name)};
    child.argv.insert(child.argv.end(), options.args.begin(), options.args.end());
    child.env = program_settings(options.env);
    child.in_child = options.in_child;
    child.limits = options.limits;
    child.folder = options.folder;
    const child_ending e = run_child_process(child, input, options.time_limit_ms);
    // A failure recorded here doesn't stop the caller, which still gets the result.
    if (e.timed_out) ADD_FAILURE() << name << " ran for over " << options.time_limit_ms << " ms";
    expect_no_sanitizer_report(name, e.err);
    return {e.status, e.out, e.err, e.left};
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
    // mkdtemp overwrites the X's in place, so this is a writable array, not a pointer to a
    // literal.
    char path[] = "/tmp/selfsim-test-XXXXXX";
    if (!mkdtemp(path)) std::abort();
    made.paths.emplace_back(path);
    return path;
}

// Asks before looking at the clock, so done runs at least once even with a zero timeout.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool writes_in(int pid, const std::string& folder) {
    std::error_code error;
    // A process already gone gives an empty listing here, hence false, not an exception.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string to = std::filesystem::read_symlink(fd.path(), error).string();
        // The added slash keeps /tmp/a from matching /tmp/ab/f.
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
        // M only moves the pen, L adds a segment from the last point: "M0 0L3 0L3 4" gives 0,0 to
        // 3,0 and 3,0 to 3,4.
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
    // If the program wrote no file, read_file gives an empty string and the drawing has no
    // segments.
    d.segments = svg_segments(read_file(svg));
    return d;
}

void expect_end_of_input(const std::string& name, const std::string& answers) {
    const std::string folder = scratch_folder();
    const program_run run =
        run_program(name, answers, run_options{.env = {"SELFSIM_OUTPUT=" + folder + "/f.svg"}, .folder = folder});
    EXPECT_EQ(run.status, 1) << '"' << answers << '"';
    EXPECT_NE(run.err.find("Ввод закончился"), std::string::npos) << answers;
    EXPECT_EQ(run.out.find("Графика"), std::string::npos) << answers;
    EXPECT_EQ(run.left, std::vector<std::string>{}) << answers;
}
