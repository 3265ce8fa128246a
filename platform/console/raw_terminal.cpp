#include "platform/console/raw_terminal.h"

#include <termios.h>
#include <unistd.h>

#include "platform/undo_on_exit.h"

namespace {

struct termios saved_mode;
int raw_fd = STDIN_FILENO;

void restore_mode(const void* = nullptr) { tcsetattr(raw_fd, TCSANOW, &saved_mode); }

}  // namespace

raw_terminal::raw_terminal(int fd) {
    if (!isatty(fd) || tcgetattr(fd, &saved_mode) != 0) return;
    raw_fd = fd;
    struct termios raw = saved_mode;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    push_undo(restore_mode);
    tcsetattr(fd, TCSANOW, &raw);
    active_ = true;
}

raw_terminal::~raw_terminal() {
    if (!active_) return;
    restore_mode();
    pop_undo(restore_mode);
}
