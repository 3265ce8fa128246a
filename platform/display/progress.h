#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"

// A cheap monotonic clock, milliseconds: what the progress and the terminal's refreshes
// are timed by.
long now_ms();

// A line of fields in code page 866, one column a byte, each field with its separator
// before it: where they are too many for `columns` (0: no limit), those of least need are
// dropped whole until the rest fit, and what is left of the separator before the first
// one kept; the last field left is cut after its last whole word that fits.
struct line_field {
    std::string text;
    int need;
};
std::string fitted_line(const std::vector<line_field>& fields, size_t columns);

// A drawing's state in words, fitted to `columns` as above, for the window's title and the
// terminal's status line: the program's name, the lines drawn and their share of the figure.
std::string drawing_status(const drawing_progress& progress, size_t columns = 0);
// That the figure is complete and a key ends the program.
std::string finished_status(size_t columns = 0);
// The whole number with its digits in groups of three: "1 000 000 000".
std::string grouped(double n);

// The progress line's text after `seconds` of the drawing, fitted to `columns`; with the
// bytes written when bytes_written >= 0.
std::string progress_text(const drawing_progress& progress, double seconds, int64_t bytes_written, size_t columns);

// A drawing's progress on standard error, for a terminal there when no screen shows the
// drawing: once it has lasted a second, rewritten in place a few times a second, with the
// time gone and an estimate of the time left, and the bytes written when they are given;
// fitted to the terminal's width, measured anew when it changes (SIGWINCH), the bytes
// written given up first, then the time left. Nothing where standard error is not a terminal.
class progress_line {
public:
    progress_line();
    ~progress_line();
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
    size_t columns_ = 0;  // of the terminal, 0 when not known
    struct sigaction old_resize_;
};
