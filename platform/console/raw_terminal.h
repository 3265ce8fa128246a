#pragma once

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
