#include <cmath>
#include <filesystem>

#include "bench/table.h"
#include "bench/window_case.h"
#include "bench/workload.h"

namespace {

// A program in a window against the same with no screen, in turns, each run once an
// iteration: the CPU time of the window run's drawing thread as the iteration's time; the
// other run's, the window run's in all threads, and when the window and its first frame
// showed, as counters.
void add_window(const std::string& name, const x_server& x, const std::string& program, const std::string& input,
                const std::vector<std::string>& env) {
    add_timed(
        name,
        [=, &x](benchmark::State& state) {
            if (!x.failure().empty()) {
                state.SkipWithError(x.failure().c_str());
                return;
            }
            for (auto _ : state) {
                const window_run shown = run_in_window(x, program, "gencurve", input, env);
                std::vector<std::string> none = env;
                none.push_back("SELFSIM_DRIVER=none");
                const child_run hidden = run_child(program, input, none);
                if (shown.status != 0 || hidden.status != 0 || shown.first_frame_seconds < 0) {
                    state.SkipWithError((name + ": a run ended with status " +
                                         std::to_string(std::max(shown.status, hidden.status)) +
                                         (shown.first_frame_seconds < 0 ? ", no frame seen" : ""))
                                            .c_str());
                    break;
                }
                state.SetIterationTime(shown.drawing_seconds);
                state.counters["floor_seconds"] = hidden.cpu_seconds;
                state.counters["all_threads_seconds"] = shown.all_seconds;
                state.counters["window_seconds"] = shown.window_seconds;
                state.counters["first_frame_seconds"] = shown.first_frame_seconds;
            }
        },
        window_repetitions);
}

}  // namespace

// Workload 6: the gencurve example on a hexagon at depth 12, 6 x 4^12, about 10^8 lines,
// in a window on an X server of the bench's own, against the same with no screen, both
// drawn on one thread, whose time the window's case measures.
results_after_run window(const bench_inputs& in) {
    const auto x = std::make_shared<const x_server>("800x600x24");
    // The program's home and cache in the bench's folder, so that what the graphics stack
    // keeps of its own (the GL driver's shader cache) stays out of the user's.
    const std::string home = in.ws.file("home");
    std::filesystem::create_directories(home + "/.cache");
    add_window("w6/gencurve", *x, SELFSIM_BIN_DIR "/gencurve", gencurve_answers(12, 6),
               {in.png, "SELFSIM_THREADS=1", "HOME=" + home, "XDG_CACHE_HOME=" + home + "/.cache"});
    // The server stays up as long as what this returns, until the table is printed.
    return [x](const median_collector& medians) {
        results r;
        r.section =
            "## A window\n\n"
            "The gencurve example on a hexagon at depth 12, about 10^8 lines, on one thread, in a window "
            "on the bench's own Xvfb, against the same with no screen: the drawing thread's CPU time "
            "against the other run's.\n\n" +
            markdown_table(medians, {{"gencurve 6-gon, depth 12",
                                      "Mlines/s",
                                      6 * std::pow(4.0, 12),
                                      "w6/gencurve",
                                      {{"none", "w6/gencurve", "floor_seconds"}}}});
        if (!std::isnan(medians.median_seconds("w6/gencurve")))
            r.section +=
                format("\nThe window showed %.0f ms after the last answer, its first frame %.0f ms after it; ",
                       medians.median_counter("w6/gencurve", "window_seconds") * 1e3,
                       medians.median_counter("w6/gencurve", "first_frame_seconds") * 1e3) +
                format("the run took %.2f s of CPU in all its threads (the window's and its renderer's too), ",
                       medians.median_counter("w6/gencurve", "all_threads_seconds")) +
                format("%.2f s in the drawing thread; the run with no screen %.2f s.\n",
                       medians.median_seconds("w6/gencurve"), medians.median_counter("w6/gencurve", "floor_seconds"));
        r.section +=
            "\nWhat bounds them: the window's first frame waits for the X server and the renderer to start; "
            "beside the drawing thread, which looks at the display after each block of lines (about a "
            "millisecond's), the window's own thread and its renderer copy and show the framebuffer.\n";
        return r;
    };
}
