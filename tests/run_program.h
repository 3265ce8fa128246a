#pragma once
// Runs one of the built programs as a user would, with answers piped in.
#include <functional>
#include <string>
#include <vector>

struct program_run {
    int status;  // the exit status, or 128 + the signal that ended the program
    std::string out, err;
};

// build/bin/<name>, with `input` on standard input (closed after it) and the test's own
// environment less DISPLAY, WAYLAND_DISPLAY and the SELFSIM_ variables, plus `env`
// ("NAME=value"). The program starts as from a shell: SIGPIPE not ignored, an 8 MiB
// stack. A run that lasts over two minutes is killed and fails the test, and so does a
// sanitizer's report on standard error (a report ends the program by SIGABRT).
program_run run_program(const std::string& name, const std::string& input, const std::vector<std::string>& env = {});

struct run_options {
    std::vector<std::string> env;
    std::function<void()> in_child;  // in the child just before exec, its streams in place
    int time_limit_ms = 120000;
    std::vector<std::string> args = {};  // after the program's name
};
program_run run_program(const std::string& name, const std::string& input, const run_options& options);

// The environment of a run: the test's own less the left-out variables, plus `env`.
std::vector<std::string> program_environment(const std::vector<std::string>& env);
// Puts the limits and signals of a shell's child in place; for a child about to exec.
void start_as_from_a_shell();
// For in_child: files of at most 1 MiB, a write past it ending the program by SIGXFSZ;
// so that a test sees a long drawing begin without waiting for its end.
void limit_file_size();
// Fails the test when `err` holds a sanitizer's report.
void expect_no_sanitizer_report(const std::string& name, const std::string& err);

std::string program_path(const std::string& name);

// Checks that the answers, which stop before the dialogue is done, end the program with
// status 1, the end-of-input message, no graphics and no file.
void expect_end_of_input(const std::string& name, const std::string& answers);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// A fresh empty folder for one test's files.
std::string scratch_folder();
// The names in the folder, sorted, without "." and "..".
std::vector<std::string> files_in(const std::string& folder);
// Whether the process has a file open in the folder: the output file, unnamed until it is
// complete, shows only there.
bool writes_in(int pid, const std::string& folder);

struct segment {
    int x1, y1, x2, y2;
    bool operator==(const segment&) const = default;
};
// The segments of an SVG that the graphics platform wrote, in order.
std::vector<segment> svg_segments(const std::string& svg);

struct drawing {
    program_run run;
    std::vector<segment> segments;  // none when no SVG was written
};
// run_program with SELFSIM_OUTPUT set to an SVG in a scratch folder, and its segments.
drawing draw_svg(const std::string& name, const std::string& input, std::vector<std::string> env = {});
