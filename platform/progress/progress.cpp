#include "platform/progress/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/console/console.h"

namespace {

constexpr long first_show_ms = 1000;
constexpr long show_every_ms = 250;

// "3 с", "4 мин 05 с"
std::string duration(double seconds) {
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
        if (n <= 0) return;
        done += size_t(n);
    }
}

// A field of a line, with the separator before it.
struct line_field {
    std::string text;
    int need;
};

// How much each field of a status is needed, the least first: dropped in this order.
enum field_need { bytes_need, time_left_need, time_gone_need, total_need, name_need, lines_need, key_need, share_need };

// The program's name, the lines drawn and their share.
std::vector<line_field> lines_drawn(const drawing_progress& p) {
    std::vector<line_field> fields = {{program_invocation_short_name + std::string(":"), name_need},
                                      {cp866(" линий ").c_str() + grouped(p.lines_drawn), lines_need}};
    if (p.lines_total > 0) {
        const int share = int(std::min(99.0, 100 * p.lines_drawn / p.lines_total));
        fields.push_back({cp866(" из ").c_str() + grouped(p.lines_total), total_need});
        fields.push_back({" (" + std::to_string(share) + "%)", share_need});
    }
    return fields;
}

// The columns of the terminal on standard error; 0 when not known.
size_t error_columns() {
    struct winsize size = {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// The fields that fit in `columns`, none where even the most needed one alone does not;
// the separator before the first one kept goes too.
std::string fitted_line(const std::vector<line_field>& fields, size_t columns) {
    std::vector<bool> kept(fields.size(), true);
    const auto joined = [&] {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i)
            if (kept[i]) line += fields[i].text;
        return line.substr(std::min(line.find_first_not_of(", "), line.size()));
    };
    std::string line = joined();
    for (size_t left = fields.size(); columns > 0 && line.size() > columns && left > 0; --left) {
        size_t least = fields.size();
        for (size_t i = 0; i < fields.size(); ++i)
            if (kept[i] && (least == fields.size() || fields[i].need < fields[least].need)) least = i;
        kept[least] = false;
        line = joined();
    }
    return line;
}

volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

}  // namespace

std::string grouped(double n) {
    const std::string digits = std::to_string(std::llround(std::max(0.0, n)));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string drawing_status(const drawing_progress& p, size_t columns) {
    std::vector<line_field> fields = lines_drawn(p);
    fields.push_back({cp866(", Esc остановит").c_str(), key_need});
    return fitted_line(fields, columns);
}

std::string finished_status(size_t columns) {
    return fitted_line({{program_invocation_short_name + std::string(":"), name_need},
                        {cp866(" фигура готова").c_str(), lines_need},
                        {cp866(", любая клавиша завершает программу").c_str(), key_need}},
                       columns);
}

std::string progress_text(const drawing_progress& p, double elapsed, int64_t bytes_written, size_t columns) {
    std::vector<line_field> fields = lines_drawn(p);  // no Esc: no screen to press it in
    fields.push_back({cp866(", прошло ").c_str() + duration(elapsed), time_gone_need});
    if (p.lines_total > 0 && p.lines_drawn > 0) {
        const double left = elapsed * std::max(0.0, p.lines_total - p.lines_drawn) / p.lines_drawn;
        fields.push_back({left < 0.5 ? std::string(cp866(", осталось меньше секунды").c_str())
                                     : cp866(", осталось около ").c_str() + duration(left),
                          time_left_need});
    }
    if (bytes_written >= 0)
        fields.push_back({cp866(", записано ").c_str() + grouped(double(bytes_written)) + cp866(" байт").c_str(),
                          bytes_need});
    return fitted_line(fields, columns);
}

progress_line::progress_line() : started_ms_(now_ms()), columns_(error_columns()) {
    struct sigaction sa = {};
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;  // the drawing's writes go on
    sigaction(SIGWINCH, &sa, &old_resize_);
}

progress_line::~progress_line() {
    clear();
    sigaction(SIGWINCH, &old_resize_, nullptr);
}

bool progress_line::wanted() { return isatty(STDERR_FILENO); }

void progress_line::update(const drawing_progress& p, int64_t bytes_written) {
    const long now = now_ms();
    if (now - started_ms_ < first_show_ms || now - shown_ms_ < show_every_ms) return;
    shown_ms_ = now;
    if (resized) {
        resized = 0;
        columns_ = error_columns();
    }
    // One column short of the row's end: a line that wraps is not rewritten in place.
    const std::string text = progress_text(p, double(now - started_ms_) / 1000, bytes_written,
                                           columns_ == 0 ? 0 : std::max<size_t>(columns_ - 1, 1));
    // The line, then the rest of the screen erased, and the cursor back at the line's start:
    // a terminal that rewraps the last line when narrowed keeps the cursor there, so that
    // the erase also takes what of the old line was wrapped onto the rows below.
    std::string line = "\r";
    line += terminal_text(text.c_str());
    line += "\x1b[J\r";
    write_all(line);
    shown_ = true;
}

void progress_line::clear() {
    if (!shown_) return;
    write_all("\r\x1b[J");
    shown_ = false;
}

namespace {

// An SVG takes about this many bytes a line (a figure of 10^9 lines came to 7.9 GB), and
// one of more lines than this is worth a word before it is drawn.
constexpr double svg_bytes_per_line = 8;
constexpr double svg_lines_worth_a_warning = 1e7;

}  // namespace

std::string svg_size_warning(double lines) {
    if (lines <= svg_lines_worth_a_warning) return "";
    const double bytes = lines * svg_bytes_per_line;
    char size[64];
    if (bytes < 1e9)
        std::snprintf(size, sizeof size, cp866("%.0f МБ").c_str(), bytes / 1e6);
    else
        std::snprintf(size, sizeof size, cp866("%.1f ГБ").c_str(), bytes / 1e9);
    if (char* point = std::strchr(size, '.')) *point = ',';  // the Russian decimal comma
    return say("Внимание: SVG-файл фигуры из ") + grouped(lines) + say(" линий займёт около ") + terminal_text(size) +
           ".\n";
}
