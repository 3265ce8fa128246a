#pragma once
#include <cstdint>
#include <string>

#include "platform/display/display.h"

// A cheap monotonic clock, milliseconds: what the progress and the terminal's refreshes
// are timed by.
long now_ms();

// A drawing's state in words (code page 866), for the window's title and the terminal's
// status line: the program's name, the lines drawn and their share of the figure.
std::string drawing_status(const drawing_progress& progress);
// That the figure is complete and a key ends the program.
std::string finished_status();
// The whole number with its digits in groups of three: "1 000 000 000".
std::string grouped(double n);

// A drawing's progress on standard error, for a terminal there when no screen shows the
// drawing: once it has lasted a second, rewritten in place a few times a second, with the
// time gone and an estimate of the time left, and the bytes written when they are given.
// Nothing where standard error is not a terminal.
class progress_line {
public:
    progress_line();
    ~progress_line() { clear(); }
    progress_line(const progress_line&) = delete;
    progress_line& operator=(const progress_line&) = delete;

    static bool wanted();
    // bytes_written < 0: not shown.
    void update(const drawing_progress& progress, int64_t bytes_written);
    // Takes the line away, once the drawing ends.
    void clear();

private:
    long started_ms_;
    long shown_ms_ = 0;
    bool shown_ = false;
};
