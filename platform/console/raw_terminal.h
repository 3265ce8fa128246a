#pragma once
#include <signal.h>

// Keeps the terminal on `fd` (standard input unless given) in raw mode (no line editing,
// no echo; Ctrl-C still interrupts) while it lives. The mode is restored on every exit
// path, signals included. Does nothing when `fd` is not a terminal. One at a time.
class raw_terminal {
public:
    explicit raw_terminal(int fd = 0);
    ~raw_terminal();
    raw_terminal(const raw_terminal&) = delete;
    raw_terminal& operator=(const raw_terminal&) = delete;
    bool active() const { return active_; }
    // For Ctrl-Z while one is active, in a SIGTSTP handler (async-signal-safe): the mode
    // as found, the program stopped as by the signal's default, and once continued (fg)
    // raw again.
    static void stop_program();

private:
    bool active_ = false;
};

// While it lives, and where `raw` is active, Ctrl-Z (SIGTSTP) runs `on_suspend`, an
// async-signal-safe handler that ends in raw_terminal::stop_program(); the handler found
// is put back when it goes.
class suspend_handler {
public:
    suspend_handler(const raw_terminal& raw, void (*on_suspend)(int));
    ~suspend_handler();
    suspend_handler(const suspend_handler&) = delete;
    suspend_handler& operator=(const suspend_handler&) = delete;

private:
    bool installed_ = false;
    struct sigaction found_ = {};
};
