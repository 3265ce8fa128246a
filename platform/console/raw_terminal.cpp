/*
 * Puts a terminal into raw mode and back, also around a Ctrl-Z stop. The modes and descriptor are
 * file-wide, since the exit action and the signal handler have no object to reach them through.
 */
#include "platform/console/raw_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/base/undo_on_exit.h"

namespace {

struct termios saved_mode, raw_mode;
int raw_fd = STDIN_FILENO;

void restore_mode(const void* = nullptr) { tcsetattr(raw_fd, TCSANOW, &saved_mode); }

}  // namespace

raw_terminal::raw_terminal(int fd) {
    if (!isatty(fd) || tcgetattr(fd, &saved_mode) != 0) return;
    raw_fd = fd;
    raw_mode = saved_mode;
    raw_mode.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    // Pushed after saved_mode and raw_fd are set but before the mode changes, so a signal between
    // the two calls still restores the terminal.
    push_undo(restore_mode);
    tcsetattr(fd, TCSANOW, &raw_mode);
    active_ = true;
}

raw_terminal::~raw_terminal() {
    if (!active_) return;
    restore_mode();
    pop_undo(restore_mode);
}

suspend_handler::suspend_handler(const raw_terminal& raw, void (*on_suspend)(int)) {
    if (!raw.active()) return;
    struct sigaction suspend = {};
    suspend.sa_handler = on_suspend;
    installed_ = sigaction(SIGTSTP, &suspend, &found_) == 0;
}

suspend_handler::~suspend_handler() {
    if (installed_) sigaction(SIGTSTP, &found_, nullptr);
}

void raw_terminal::stop_program() {
    restore_mode();
    struct sigaction suspend = {}, ours;
    suspend.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &suspend, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs: without this, raise() would leave it pending
    // and the program would run on.
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
    tcsetattr(raw_fd, TCSANOW, &raw_mode);
}
