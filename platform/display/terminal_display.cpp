#include "platform/display/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/raw_terminal.h"
#include "platform/display/braille_encoder.h"
#include "platform/display/sixel_encoder.h"
#include "platform/display/terminal_reply.h"
#include "platform/undo_on_exit.h"

namespace {

// A terminal at the far end of a slow link still answers within this.
constexpr long reply_wait_ms = 500;
// A drawing is shown while it grows only once it has lasted this long, then this often,
// or less often where showing it is slow (a slow link), so that showing takes at most a
// quarter of the time.
constexpr long first_refresh_ms = 1000;
constexpr long refresh_every_ms = 250;
constexpr long refresh_gap_per_show = 3;

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[?25h\x1b[?1049l";
constexpr std::string_view clear_screen = "\x1b[2J";

// Async-signal-safe, for the undo action too.
void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

void leave_alternate_screen(const void* = nullptr) { write_all(leave_screen); }

volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

// A cheap clock, milliseconds.
long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

terminal_reply ask_terminal(int input) {
    write_all(terminal_queries);
    std::string received;
    terminal_reply reply;
    const long deadline = now_ms() + reply_wait_ms;
    for (long left; !reply.complete && (left = deadline - now_ms()) > 0;) {
        struct pollfd p = {input, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        char bytes[256];
        const ssize_t n = ready > 0 ? read(input, bytes, sizeof bytes) : 0;
        if (n <= 0) break;
        received.append(bytes, size_t(n));
        reply = parse_terminal_reply(received);
    }
    return reply;
}

void append_cursor_to(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

class terminal_display final : public display {
public:
    terminal_display(int input, bool own_input)
        : input_(input),
          own_input_(own_input),
          glyphs_(terminal_is_utf8() ? cell_glyphs::braille : cell_glyphs::ascii),
          opened_ms_(now_ms()) {
        raw_.emplace(input_);  // before the queries, so that the answers are not echoed
        sigset_t winch;
        sigemptyset(&winch);
        sigaddset(&winch, SIGWINCH);
        sigprocmask(SIG_BLOCK, &winch, &old_mask_);  // taken only while waiting for the key
        struct sigaction sa = {};
        sa.sa_handler = on_resize;
        sigaction(SIGWINCH, &sa, &old_resize_);
        push_undo(leave_alternate_screen);
        write_all(enter_screen);
        if (raw_->active()) reply_ = ask_terminal(input_);
    }

    ~terminal_display() override {
        leave_alternate_screen();
        pop_undo(leave_alternate_screen);
        sigaction(SIGWINCH, &old_resize_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
        raw_.reset();
        if (own_input_) close(input_);
    }

    void figure_grew(const framebuffer& fb) override {
        const long now = now_ms();
        if (now - opened_ms_ < first_refresh_ms || now - shown_ms_ < refresh_gap_ms_) return;
        show(fb);
        shown_ms_ = now_ms();
        refresh_gap_ms_ = std::max(refresh_every_ms, refresh_gap_per_show * (shown_ms_ - now));
    }

    int wait_key(const framebuffer& fb) override {
        show(fb);
        sigset_t waiting = old_mask_;
        sigdelset(&waiting, SIGWINCH);
        for (;;) {
            struct pollfd p = {input_, POLLIN, 0};
            if (ppoll(&p, 1, nullptr, &waiting) >= 0) break;
            if (errno != EINTR) return 0;
            if (resized) {
                resized = 0;
                show(fb);
            }
        }
        const int key = read_key(input_);
        return key < 0 ? 0 : key;
    }

private:
    // The whole screen in one buffer and one write.
    void show(const framebuffer& fb) {
        struct winsize size = {};
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
        if (size.ws_col == 0 || size.ws_row == 0) size.ws_col = 80, size.ws_row = 24;
        out_.clear();
        if (size.ws_col != shown_size_.ws_col || size.ws_row != shown_size_.ws_row ||
            size.ws_xpixel != shown_size_.ws_xpixel || size.ws_ypixel != shown_size_.ws_ypixel)
            out_ += clear_screen;
        shown_size_ = size;
        if (!(reply_.sixel && append_sixel_screen(fb, size))) append_braille_screen(fb, size);
        write_all(out_);
    }

    // false when the terminal's size in pixels is not known.
    bool append_sixel_screen(const framebuffer& fb, const struct winsize& size) {
        const int width = size.ws_xpixel ? size.ws_xpixel : size.ws_col * reply_.cell_width;
        const int height = size.ws_ypixel ? size.ws_ypixel : size.ws_row * reply_.cell_height;
        const int cell_width = width / size.ws_col, cell_height = height / size.ws_row;
        // The bottom row stays free, so that the cursor below the picture never scrolls it.
        const int factor = sixel_scale(fb, width, height - cell_height);
        if (factor == 0 || cell_width == 0) return false;
        const int picture_width = (fb.width + factor - 1) / factor;
        append_cursor_to(out_, 0, (width - picture_width) / 2 / cell_width);
        append_sixel(out_, fb, factor);
        return true;
    }

    void append_braille_screen(const framebuffer& fb, const struct winsize& size) {
        const dot_grid grid = fit_dots(fb, size.ws_col, size.ws_row);
        for (int row = 0; row < grid.rows; ++row) {
            append_cursor_to(out_, row, 0);
            append_row(out_, grid, row, glyphs_);
        }
    }

    const int input_;
    const bool own_input_;
    const cell_glyphs glyphs_;
    std::optional<raw_terminal> raw_;
    sigset_t old_mask_;
    struct sigaction old_resize_;
    terminal_reply reply_;
    const long opened_ms_;
    long shown_ms_ = 0;
    long refresh_gap_ms_ = refresh_every_ms;
    struct winsize shown_size_ = {};
    std::string out_;
};

}  // namespace

bool terminal_usable(std::string& reason) {
    const char* term = std::getenv("TERM");
    if (!isatty(STDOUT_FILENO))
        reason = terminal_text(cp866("стандартный вывод не терминал").c_str());
    else if (!term || !*term)
        reason = terminal_text(cp866("TERM не задана: неизвестно, что умеет терминал").c_str());
    else if (std::strcmp(term, "dumb") == 0)
        reason = terminal_text(cp866("TERM=dumb: терминал не понимает управляющих последовательностей").c_str());
    else
        return true;
    return false;
}

std::unique_ptr<display> open_terminal_display(std::string& reason) {
    if (!terminal_usable(reason)) return nullptr;
    if (isatty(STDIN_FILENO)) return std::make_unique<terminal_display>(STDIN_FILENO, false);
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return std::make_unique<terminal_display>(STDIN_FILENO, false);
    return std::make_unique<terminal_display>(tty, true);
}
