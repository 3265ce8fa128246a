#pragma once
#include <string>
#include <vector>

// The time limit of the bench's children: a run is measured to its end, however slow.
constexpr int a_day_ms = 24 * 3600 * 1000;

// One run of a whole program as a user runs it, measured by the kernel's accounting
// through bench/measured_run.
struct child_run {
    int status;  // exit status, or 128 + the signal that ended it
    double cpu_seconds;  // user + system
    long peak_kib;  // peak resident size
    double wall_seconds;  // from the program's start to its end
};

// Runs `path` with `input` on standard input, standard output and error discarded, and
// the environment of testing/child_process.h (the bench's less the display and the SELFSIM_
// variables) plus `env` ("NAME=value"); status 127 when it could not be measured.
child_run run_child(const std::string& path, const std::string& input, const std::vector<std::string>& env);
