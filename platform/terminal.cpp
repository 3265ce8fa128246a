/*
 * Reads single keys from a terminal. A raw_terminal turns off line input and echo while it lives;
 * the old mode is kept in file-wide variables, so a second one made meanwhile would save the raw
 * mode as the old one.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exit_guard.h"

namespace {

struct termios saved_mode;
int raw_fd = STDIN_FILENO;

void restore_mode() { tcsetattr(raw_fd, TCSANOW, &saved_mode); }

// The rest of a key sequence arrives within a few milliseconds of its first byte.
constexpr int sequence_gap_ms = 30;

}  // namespace

raw_terminal::raw_terminal(int fd) {
    if (!isatty(fd) || tcgetattr(fd, &saved_mode) != 0) return;
    raw_fd = fd;
    struct termios raw = saved_mode;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Registered before the mode changes, so that no moment is left in which the undo is missing.
    push_undo(restore_mode);
    tcsetattr(fd, TCSANOW, &raw);
    active_ = true;
}

raw_terminal::~raw_terminal() {
    if (!active_) return;
    restore_mode();
    pop_undo(restore_mode);
}

int read_key(int fd) {
    unsigned char first;
    ssize_t n;
    while ((n = read(fd, &first, 1)) < 0 && errno == EINTR) {}
    if (n != 1) return -1;
    // An arrow key sends several bytes after ESC; they are drained here, or they would be read as
    // further keys.
    if (first == 0x1b || first >= 0x80) {
        struct pollfd p = {fd, POLLIN, 0};
        unsigned char rest[64];
        while (poll(&p, 1, sequence_gap_ms) > 0 && (p.revents & POLLIN) && read(fd, rest, sizeof rest) > 0) {}
    }
    return first;
}
