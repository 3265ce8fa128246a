#include "platform/display/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/base/clock.h"

namespace {

// A terminal at the far end of a slow link takes some of its output within this.
constexpr int patience_ms = 500;
// At the end, twice this at most: once as it is, once restarted and emptied.
constexpr int patience_at_the_end_ms = 200;
// Standard output may block: after poll() says it takes output, a write this small
// does not wait long.
constexpr size_t blocking_chunk = 256;
// Ends a sixel picture; the ESC of whatever follows ends a cut control sequence.
constexpr std::string_view string_terminator = "\x1b\\";

int output = STDOUT_FILENO;
bool output_reopened = false;
volatile sig_atomic_t output_cut = 0;

// Async-signal-safe. False when the terminal took nothing for `patience` milliseconds,
// or is gone.
bool write_patiently(std::string_view bytes, int patience) {
    const size_t most = output_reopened ? SSIZE_MAX : blocking_chunk;
    for (long give_up = now_ms() + patience; !bytes.empty();) {
        const long left = give_up - now_ms();
        struct pollfd p = {output, POLLOUT, 0};
        const int ready = left > 0 ? poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLOUT)) return false;
        const ssize_t n = write(output, bytes.data(), std::min(bytes.size(), most));
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            give_up = now_ms() + patience;
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
    return true;
}

bool write_after_any_cut(std::string_view bytes, int patience) {
    if (output_cut && !write_patiently(string_terminator, patience)) return false;
    output_cut = 0;
    if (write_patiently(bytes, patience)) return true;
    output_cut = 1;
    return false;
}

}  // namespace

void open_terminal_output() {
    const int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    output_reopened = fd >= 0 && isatty(fd);
    if (output_reopened) output = fd;
    else if (fd >= 0) close(fd);
}

bool write_to_terminal(std::string_view bytes) { return write_after_any_cut(bytes, patience_ms); }

bool terminal_takes_output() {
    struct pollfd p = {output, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
}

int terminal_output_descriptor() { return output; }

void write_to_terminal_at_the_end(std::string_view bytes) {
    if (write_after_any_cut(bytes, patience_at_the_end_ms)) return;
    // Output stopped by Ctrl-S starts again when flow control is turned off; the mode
    // itself is put back at once, and by the undo of the raw mode.
    if (struct termios mode; tcgetattr(output, &mode) == 0 && (mode.c_iflag & IXON)) {
        struct termios flowing = mode;
        flowing.c_iflag &= tcflag_t(~IXON);
        tcsetattr(output, TCSANOW, &flowing);
        tcsetattr(output, TCSANOW, &mode);
    }
    tcflow(output, TCOON);  // output stopped by a program's tcflow()
    tcflush(output, TCOFLUSH);
    write_after_any_cut(bytes, patience_at_the_end_ms);
}

void close_terminal_output() {
    if (output_reopened) close(output);
    output = STDOUT_FILENO;
    output_reopened = false;
}
