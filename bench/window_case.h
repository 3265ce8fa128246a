#pragma once
#include <string>
#include <vector>

#include "testing/x_server.h"

// One run of a whole program that shows its drawing in a window on `x`.
struct window_run {
    int status;                   // exit status, or 128 + the signal that ended it
    double drawing_seconds;       // CPU time of the main thread, which draws, up to the key wait
    double all_seconds;           // user + system of every thread, the window's and its renderer's
    double window_seconds;        // from the answers to the window shown
    double first_frame_seconds;   // from the answers to the first lit pixel in the window
};

// Runs `path` with SELFSIM_DRIVER=window, `input` on standard input and `env` besides;
// once it has drawn the figure and waits for a key (its main thread takes no CPU time for
// a while), its window titled `title` is closed, which counts as the key.
window_run run_in_window(const x_server& x, const std::string& path, const char* title, const std::string& input,
                         const std::vector<std::string>& env);
