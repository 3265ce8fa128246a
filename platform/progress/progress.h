#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A drawing's progress and size in words: the status of the window's title and the
// terminal's row, the progress line on standard error, the warning before a large SVG.

// How far a drawing is: the lines drawn so far, of the figure's (0 when not known).
struct drawing_progress {
    double lines_drawn;
    double lines_total;
};

// The lines below are in code page 866, one column a byte, and fitted to `columns` (0: no
// limit): where a line is longer, its fields are dropped whole, the least needed first,
// down to none; no field is ever cut.

// A drawing's state in words, for the window's title and the terminal's status line: the
// program's name, the lines drawn and their share of the figure, and that Esc stops it.
std::string drawing_status(const drawing_progress& progress, size_t columns = 0);
// That the figure is complete and a key ends the program.
std::string finished_status(size_t columns = 0);
// The whole number with its digits in groups of three: "1 000 000 000".
std::string grouped(double n);

// A line of warning, in the terminal's encoding, before an SVG of so many lines that its
// size is worth a word; else "".
std::string svg_size_warning(double lines);

// The progress line's text after `seconds` of the drawing, with the bytes written when
// bytes_written >= 0: the bytes given up first, then the time left.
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
