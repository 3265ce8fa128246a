#pragma once
// Runs one of the built programs as a user would, with answers piped in.
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"

struct program_run {
    int status;  // the exit status, or 128 + the signal that ended the program
    std::string out, err;
    std::vector<std::string> left;  // the files in run_options::folder afterwards, sorted
};

// build/bin/<name>, with `input` on standard input (closed after it) and the environment
// of child_process.h plus `env` ("NAME=value", or "NAME" to leave it out). The program
// starts as from a shell: SIGPIPE not ignored, an 8 MiB stack. A run that lasts over two
// minutes is killed and fails the test, and so does a sanitizer's report on standard
// error (a report ends the program by SIGABRT).
program_run run_program(const std::string& name, const std::string& input, const std::vector<std::string>& env = {});

struct run_options {
    std::vector<std::string> env = {};
    std::function<void()> in_child = {};  // in the child just before exec, its streams in place
    int time_limit_ms = 120000;
    std::vector<std::string> args = {};  // after the program's name
    std::vector<std::pair<int, rlim_t>> limits = {};  // of setrlimit, soft and hard
    std::string folder = {};  // for program_run::left
};
program_run run_program(const std::string& name, const std::string& input, const run_options& options);
// Files of at most 1 MiB, a write past it ending the program by SIGXFSZ: so that a test
// sees a long drawing begin without waiting for its end.
constexpr std::pair<int, rlim_t> file_size_limit = {RLIMIT_FSIZE, 1 << 20};

// `env` with what the sanitized build's programs need besides: a report ends the program
// by a signal, never by a status that a test could take for the program's own 1.
std::vector<std::string> program_settings(std::vector<std::string> env);
// Fails the test when `err` holds a sanitizer's report.
void expect_no_sanitizer_report(const std::string& name, const std::string& err);

std::string program_path(const std::string& name);
// What a tmux pane runs for a test to type commands into: an interactive bash with job
// control, its prompt "$ ", its history going nowhere, never into the user's.
inline const std::vector<std::string> interactive_shell = {"PS1=$ ", "HISTFILE=/dev/null", "bash",
                                                           "--norc", "--noprofile",        "-i"};

// Checks that the answers, which stop before the dialogue is done, end the program with
// status 1, the end-of-input message, no graphics and no file.
void expect_end_of_input(const std::string& name, const std::string& answers);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// A fresh empty folder for one test's files.
std::string scratch_folder();
// Whether `done` holds within `timeout`, asked every 10 ms.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);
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
