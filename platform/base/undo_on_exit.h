#pragma once

// What must be undone however the program ends: a terminal mode, a half-written file.
// Actions run once each, the latest first, from end_program() or from the handler that
// every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGXCPU, SIGUSR1, ...; not SIGPIPE) gets once the first action is pushed, unless it was
// ignored at start; so they must be async-signal-safe (write, tcsetattr, unlink, and the
// like). After the actions the signal ends the program as it would have uncaught: status
// 128 + n, and a core dump where the signal makes one.
using undo_action = void (*)(const void* context);

// At most 8 actions at a time; a ninth is a fault of the program, which then ends.
void push_undo(undo_action action, const void* context = nullptr);
// The thing was undone in the normal way: forget its action.
void pop_undo(undo_action action, const void* context = nullptr);

// Runs the actions, flushes standard output and ends the program with `status`.
[[noreturn]] void end_program(int status);
