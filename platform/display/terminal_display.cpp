#include "platform/display/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/undo_on_exit.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/raw_terminal.h"
#include "platform/display/braille_encoder.h"
#include "platform/progress/progress.h"
#include "platform/display/sixel_encoder.h"
#include "platform/display/terminal_output.h"
#include "platform/display/terminal_reply.h"

namespace {

// A terminal at the far end of a slow link still answers within this.
constexpr long reply_wait_ms = 500;
// A drawing is shown while it grows only once it has lasted this long, then this often,
// or less often where showing it is slow (a slow link), so that showing takes at most a
// quarter of the time.
constexpr long first_refresh_ms = 1000;
constexpr long refresh_every_ms = 250;
constexpr long refresh_gap_per_show = 3;
constexpr char escape = 0x1b;

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[?25h\x1b[?1049l";
constexpr std::string_view clear_screen = "\x1b[2J";

void leave_alternate_screen(const void* = nullptr) { write_to_terminal_at_the_end(leave_screen); }

volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

volatile sig_atomic_t continued = 0;

// Ctrl-Z: the shell gets its terminal back as it was; after fg the display takes it again
// and is drawn anew. Async-signal-safe throughout.
void on_suspend(int) {
    const int saved_errno = errno;
    leave_alternate_screen();
    raw_terminal::stop_program();
    write_to_terminal(enter_screen);
    continued = 1;
    errno = saved_errno;
}

// The bytes without the terminal's answers to the queries (CSI ... t, CSI ? ... c):
// the keys typed while it was asked.
std::string without_replies(std::string_view bytes) {
    std::string keys;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == escape && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() &&
                   ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == '?'))
                ++end;
            if (end < bytes.size() && (bytes[end] == 't' || bytes[end] == 'c')) {
                i = end + 1;
                continue;
            }
        }
        keys += bytes[i++];
    }
    return keys;
}

// The reply, and in `typed` the keys typed meanwhile.
terminal_reply ask_terminal(int input, std::string& typed) {
    write_to_terminal(terminal_queries);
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
    typed = without_replies(received);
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
          glyphs_(terminal_has_braille() ? cell_glyphs::braille : cell_glyphs::ascii),
          opened_ms_(now_ms()) {
        raw_.emplace(input_);  // before the queries, so that the answers are not echoed
        sigset_t winch;
        sigemptyset(&winch);
        sigaddset(&winch, SIGWINCH);
        sigprocmask(SIG_BLOCK, &winch, &old_mask_);  // taken only while waiting for the key
        struct sigaction sa = {};
        sa.sa_handler = on_resize;
        sigaction(SIGWINCH, &sa, &old_resize_);
        open_terminal_output();
        push_undo(leave_alternate_screen);
        write_to_terminal(enter_screen);
        if (raw_->active()) {
            reply_ = ask_terminal(input_, typed_);
            suspend_.emplace(*raw_, on_suspend);
        }
    }

    ~terminal_display() override {
        suspend_.reset();
        leave_alternate_screen();
        pop_undo(leave_alternate_screen);
        close_terminal_output();
        sigaction(SIGWINCH, &old_resize_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
        raw_.reset();
        if (own_input_) close(input_);
    }

    bool figure_grew(const framebuffer& fb, const drawing_progress& progress) override {
        const long now = now_ms();
        if (raw_->active() && now - keys_checked_ms_ >= key_check_ms) {
            keys_checked_ms_ = now;
            if (escape_typed(input_, typed_)) return false;
        }
        if (!continued && (now - opened_ms_ < first_refresh_ms || now - shown_ms_ < refresh_gap_ms_)) return true;
        // A terminal that takes nothing now (Ctrl-S) costs the drawing no wait.
        if (cut_ && !terminal_takes_output()) return true;
        show(fb, &progress);
        shown_ms_ = now_ms();
        refresh_gap_ms_ = std::max(refresh_every_ms, refresh_gap_per_show * (shown_ms_ - now));
        return true;
    }

    int wait_key(const framebuffer& fb) override {
        show(fb, nullptr);
        if (!typed_.empty()) return static_cast<unsigned char>(typed_[0]);
        sigset_t waiting = old_mask_;
        sigdelset(&waiting, SIGWINCH);
        for (;;) {
            // A picture cut short is shown again once the terminal takes output again.
            struct pollfd p[2] = {{input_, POLLIN, 0}, {terminal_output_descriptor(), POLLOUT, 0}};
            const int ready = ppoll(p, cut_ ? 2 : 1, nullptr, &waiting);
            if (ready < 0 && errno != EINTR) return 0;
            if (ready < 0 && (resized || continued)) {
                resized = 0;
                show(fb, nullptr);
            }
            if (ready > 0 && p[0].revents) break;
            if (ready > 0 && p[1].revents) {
                if (p[1].revents & POLLOUT) show(fb, nullptr);
                else cut_ = false;  // the terminal is gone: nothing more to show it
            }
        }
        const int key = read_key(input_);
        return key < 0 ? 0 : key;
    }

private:
    // The whole screen in one buffer and one write, the status on its last row: how far
    // the drawing is, or with no progress that the figure is complete.
    void show(const framebuffer& fb, const drawing_progress* progress) {
        struct winsize size = {};
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
        if (size.ws_col == 0 || size.ws_row == 0) size.ws_col = 80, size.ws_row = 24;
        out_.clear();
        if (continued || size.ws_col != shown_size_.ws_col || size.ws_row != shown_size_.ws_row ||
            size.ws_xpixel != shown_size_.ws_xpixel || size.ws_ypixel != shown_size_.ws_ypixel)
            out_ += clear_screen;
        continued = 0;
        shown_size_ = size;
        if (!(reply_.sixel && append_sixel_screen(fb, size))) append_braille_screen(fb, size);
        // One column short of the row's end, so that the terminal never scrolls.
        const size_t columns = size.ws_col > 1 ? size.ws_col - 1u : 1;
        append_status(progress ? drawing_status(*progress, columns) : finished_status(columns), size);
        cut_ = !write_to_terminal(out_);
        // What the terminal shows of a picture cut short is cleared before the next one.
        if (cut_) shown_size_ = {};
    }

    // On the last row, which the picture leaves free, cleared first; none on a screen of one row.
    void append_status(const std::string& status, const struct winsize& size) {
        if (size.ws_row < 2) return;
        append_cursor_to(out_, size.ws_row - 1, 0);
        out_ += "\x1b[2K";
        out_ += terminal_text(status.c_str());
    }

    // false when the terminal's size in pixels is not known.
    bool append_sixel_screen(const framebuffer& fb, const struct winsize& size) {
        const int width = size.ws_xpixel ? size.ws_xpixel : size.ws_col * reply_.cell_width;
        const int height = size.ws_ypixel ? size.ws_ypixel : size.ws_row * reply_.cell_height;
        const int cell_width = width / size.ws_col, cell_height = height / size.ws_row;
        // The bottom row stays free, so that the cursor below the picture never scrolls it.
        const int factor = sixel_scale(fb, width, height - cell_height);
        // Fewer pixels than cells tell no size of a cell.
        if (factor == 0 || cell_width == 0 || cell_height == 0) return false;
        const int picture_width = (fb.width + factor - 1) / factor;
        const int picture_height = (fb.height + factor - 1) / factor;
        append_cursor_to(out_, (height - cell_height - picture_height) / 2 / cell_height,
                         (width - picture_width) / 2 / cell_width);
        append_sixel(out_, fb, factor);
        return true;
    }

    // Above the status row.
    void append_braille_screen(const framebuffer& fb, const struct winsize& size) {
        const dot_grid grid = fit_dots(fb, size.ws_col, std::max(1, size.ws_row - 1));
        for (int row = 0; row < grid.rows; ++row) {
            append_cursor_to(out_, grid.top + row, grid.left);
            append_row(out_, grid, row, glyphs_);
        }
    }

    const int input_;
    const bool own_input_;
    const cell_glyphs glyphs_;
    std::optional<raw_terminal> raw_;
    sigset_t old_mask_;
    struct sigaction old_resize_;
    std::optional<suspend_handler> suspend_;
    terminal_reply reply_;
    std::string typed_;  // keys typed before the wait for one, oldest first
    long keys_checked_ms_ = 0;
    const long opened_ms_;
    long shown_ms_ = 0;
    long refresh_gap_ms_ = refresh_every_ms;
    struct winsize shown_size_ = {};
    bool cut_ = false;  // the last picture was cut short
    std::string out_;
};

}  // namespace

refusal terminal_refusal() {
    if (!isatty(STDOUT_FILENO)) return say("стандартный вывод не терминал");
    if (terminal_takes_escapes()) return "";
    if (const char* term = std::getenv("TERM"); term && *term)
        return say("терминал без управляющих последовательностей (TERM=dumb)");
    return say("TERM не задана: неизвестно, что умеет терминал");
}

refusal open_terminal_display(std::unique_ptr<display>& shown) {
    if (refusal refused = terminal_refusal(); !refused.empty()) return refused;
    const int tty = isatty(STDIN_FILENO) ? -1 : open("/dev/tty", O_RDWR | O_CLOEXEC);
    shown = tty < 0 ? std::make_unique<terminal_display>(STDIN_FILENO, false)
                    : std::make_unique<terminal_display>(tty, true);
    return "";
}
