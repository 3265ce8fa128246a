#include "platform/undo_on_exit.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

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
// reports 128 + sig, and a script that ran the program stops as well.
void on_signal(int sig) {
    undo_all();
    signal(sig, SIG_DFL);
    raise(sig);  // held until the handler returns
}

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

// A signal that was ignored when the program started (nohup, a background job) stays so.
void install_handlers() {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sa.sa_mask = handled_signals();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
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
        write(STDERR_FILENO, full, sizeof full - 1);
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
