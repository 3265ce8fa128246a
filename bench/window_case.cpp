/*
 * Runs a program in an X window and observes from outside when the window and its first lit pixel
 * appear and how much CPU time its main thread uses. Until a lit pixel is seen, the loop polls the
 * display quickly; after that it polls the main thread's run time slowly, takes a long enough
 * pause for the end of the drawing and asks the window to close. The loop ends only when the child
 * does, so the time limit bounds a run that hangs.
 */
#include "bench/window_case.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "testing/child_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr auto frame_poll = std::chrono::milliseconds(2);
constexpr auto idle_poll = std::chrono::milliseconds(50);
constexpr int idle_polls = 6;  // polls in a row without CPU time: the figure is done
constexpr auto longest = std::chrono::seconds(120);

// Nanoseconds that the process's main thread has run, from /proc; -1 when it is gone.
long long main_thread_ns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    stat >> ns;
    return stat ? ns : -1;
}

bool lit(const rgb_image& shot) {
    return std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != 0; });
}

}  // namespace

window_run run_in_window(const x_server& x, const std::string& path, const char* title, const std::string& input,
                         const std::vector<std::string>& env) {
    // The -1 values mean not seen yet; the loop and the caller both test first_frame_seconds for
    // being negative.
    window_run run{127, 0, 0, -1, -1};
    child_options options;
    options.argv = {path};
    options.env = {x.setting(), "SELFSIM_DRIVER=window"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    child_process child(options);
    if (child.pid() < 0) return run;
    // The answers are a few bytes: the pipe takes them at once.
    const auto answered = clock_type::now();
    child.give(input);
    child.end_input();
    const auto since_answered = [&] { return std::chrono::duration<double>(clock_type::now() - answered).count(); };
    x_server::window window = 0;
    long long drawn_ns = -1;
    int quiet = 0;
    while (!child.ended()) {
        if (clock_type::now() - answered > longest) child.signal(SIGKILL);
        if (run.first_frame_seconds < 0) {
            if (!window && (window = x.find(title))) run.window_seconds = since_answered();
            if (window && lit(x.grab(window))) run.first_frame_seconds = since_answered();
            std::this_thread::sleep_for(frame_poll);
            continue;
        }
        const long long ns = main_thread_ns(child.pid());
        quiet = ns == drawn_ns ? quiet + 1 : 0;
        drawn_ns = ns;
        // Six unchanged readings 50 ms apart are about 0.3 s without CPU time. Equality sends the
        // request once for each quiet spell, as the count then moves past six.
        if (quiet == idle_polls) x.ask_to_close(window);
        std::this_thread::sleep_for(idle_poll);
    }
    run.status = child.status();
    run.drawing_seconds = double(drawn_ns) * 1e-9;
    run.all_seconds = child.cpu_seconds();
    return run;
}
