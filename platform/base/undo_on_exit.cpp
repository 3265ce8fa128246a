#include "platform/base/undo_on_exit.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

struct pending_undo {
    undo_action action;
    const void* context;
};

constexpr int most_actions = 8;
pending_undo actions[most_actions];
std::atomic<int> action_count{0};

void undo_all() {
    for (int n = action_count.exchange(0); n > 0; --n) actions[n - 1].action(actions[n - 1].context);
}

// The program then ends by the signal itself, as if it had not been caught: the shell
// reports 128 + sig, a script that ran the program stops as well, and a signal that dumps
// core still does.
void on_signal(int sig) {
    undo_all();
    signal(sig, SIG_DFL);
    raise(sig);  // held until the handler returns
}

// Every signal whose default action ends the process, but SIGPIPE, which the console
// ignores so that a write to a reader gone away is reported as an error (console.h).
bool ends_the_process(int sig) {
    for (const int other : {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGURG, SIGWINCH, SIGPIPE})
        if (sig == other) return false;
    return true;
}

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
        if (ends_the_process(sig)) sigaddset(&set, sig);
    return set;
}

// Only a signal left at its default action is taken: one ignored when the program started
// (nohup, a background job) stays so, and a sanitizer's own handler stays in place. The
// C library's own real-time signals are refused by sigaction.
void install_handlers() {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sa.sa_mask = handled_signals();
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        struct sigaction old;
        if (ends_the_process(sig) && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &sa, nullptr);
    }
}

// Holds the signals off while the table changes, so a handler never sees it half-changed.
struct signals_held {
    sigset_t old;
    signals_held() {
        const sigset_t set = handled_signals();
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

void push_undo(undo_action action, const void* context) {
    static const bool installed = (install_handlers(), true);
    (void)installed;
    const signals_held held;
    const int n = action_count.load();
    if (n == most_actions) {
        // The platform pushes a handful at most: a ninth means an action that is never popped.
        static constexpr char full[] = "selfsim: внутренняя ошибка: слишком много действий для отмены при выходе\n";
        // Where it cannot be written, the status alone tells of the fault.
        if (write(STDERR_FILENO, full, sizeof full - 1) < 0) {}
        end_program(70);
    }
    actions[n] = {action, context};
    action_count.store(n + 1);
}

void pop_undo(undo_action action, const void* context) {
    const signals_held held;
    const int n = action_count.load();
    for (int i = n - 1; i >= 0; --i) {
        if (actions[i].action != action || actions[i].context != context) continue;
        for (int j = i; j + 1 < n; ++j) actions[j] = actions[j + 1];
        action_count.store(n - 1);
        return;
    }
}

void end_program(int status) {
    undo_all();
    std::fflush(stdout);
    _exit(status);
}
