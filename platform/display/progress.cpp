/*
 * Puts a drawing's state into words and keeps one line of it current on standard error.
 * progress_line::update builds the text in code page 866, cuts it to the terminal's width while a
 * byte is still a column, and only then converts it and writes it over the previous line. Its
 * clock starts at construction, and clear erases the line only if update has written one.
 */
#include "platform/display/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/console/codepage.h"
#include "platform/console/console.h"

namespace {

constexpr long first_show_ms = 1000;
constexpr long show_every_ms = 250;

// "3 с", "4 мин 05 с"
std::string duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 seconds shows as 1 minute 00, not as 60 seconds.
    const long s = std::lround(seconds);
    char text[64];
    if (s < 60)
        std::snprintf(text, sizeof text, cp866("%ld с").c_str(), s);
    else
        std::snprintf(text, sizeof text, cp866("%ld мин %02ld с").c_str(), s / 60, s % 60);
    return text;
}

void write_all(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // On any other error the rest of the line is dropped, so a failed write does not stop the
        // drawing.
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The program's name, the lines drawn and their share.
std::string lines_drawn(const drawing_progress& p) {
    std::string text = program_invocation_short_name;
    text += cp866(": линий ").c_str();
    text += grouped(p.lines_drawn);
    if (p.lines_total > 0) {
        // Cut, not rounded, and held at 99: 455 of 1000 lines gives 45, and 1000 of 1000 still
        // gives 99.
        const int share = int(std::min(99.0, 100 * p.lines_drawn / p.lines_total));
        text += cp866(" из ").c_str();
        text += grouped(p.lines_total);
        text += " (" + std::to_string(share) + "%)";
    }
    return text;
}

}  // namespace

long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string grouped(double n) {
    const std::string digits = std::to_string(std::llround(std::max(0.0, n)));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // True where the digits left are a multiple of three: in 1234567 at i = 1 and 4, giving 1
        // 234 567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string drawing_status(const drawing_progress& p) { return lines_drawn(p) + cp866(", Esc остановит").c_str(); }

std::string finished_status() {
    std::string text = program_invocation_short_name;
    text += cp866(": фигура готова, любая клавиша завершает программу").c_str();
    return text;
}

progress_line::progress_line() : started_ms_(now_ms()) {}

bool progress_line::wanted() { return isatty(STDERR_FILENO); }

void progress_line::update(const drawing_progress& p, int64_t bytes_written) {
    const long now = now_ms();
    if (now - started_ms_ < first_show_ms || now - shown_ms_ < show_every_ms) return;
    shown_ms_ = now;
    const double elapsed = double(now - started_ms_) / 1000;
    std::string text = lines_drawn(p);  // no Esc: no screen to press it in
    text += cp866(", прошло ").c_str();
    text += duration(elapsed);
    if (p.lines_total > 0 && p.lines_drawn > 0) {
        // Assumes the average speed so far: 200 of 1000 lines in 10 s leave 10 * 800 / 200 = 40 s.
        // A count past the total gives 0.
        const double left = elapsed * std::max(0.0, p.lines_total - p.lines_drawn) / p.lines_drawn;
        if (left < 0.5)
            text += cp866(", осталось меньше секунды").c_str();
        else
            text += cp866(", осталось около ").c_str() + duration(left);
    }
    if (bytes_written >= 0) {
        text += cp866(", записано ").c_str();
        text += grouped(double(bytes_written));
        text += cp866(" байт").c_str();
    }
    struct winsize size = {};
    // At 80 columns a text of 80 bytes or more is cut to 79; where the width cannot be read it
    // goes out whole.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
        text.resize(size.ws_col - 1u);  // one byte a column in code page 866; a wrapped line is not rewritten
    // Carriage return, the line, and the rest of the row erased.
    std::string line = "\r";
    line += terminal_text(text.c_str());
    line += "\x1b[K";
    write_all(line);
    shown_ = true;
}

void progress_line::clear() {
    if (!shown_) return;
    write_all("\r\x1b[K");
    shown_ = false;
}
