/*
 * Builds two report sections whose programs are run inside the returned functions, after the
 * registered benchmarks, not as benchmarks themselves. The start-up section takes medians of depth
 * 0 runs and uses their difference to correct the w4 ratios already collected; the memory section
 * reads peak sizes from single runs. Each returned function holds its own copy of the PNG setting,
 * so it does not refer to the inputs when called later.
 */
#include <algorithm>

#include "bench/table.h"
#include "bench/workload.h"

// Start-up, a part of every whole program's time: the program and its floor at depth 0,
// measured after the run; and what drawing adds in workload 4 beyond their difference.
results_after_run startup(const bench_inputs& in) {
    return [png = in.png](const median_collector& medians) {
        const auto startup_ms = [&](const std::string& path, const std::vector<std::string>& env) {
            std::vector<double> ms;
            for (int i = 0; i < program_repetitions; ++i)
                ms.push_back(run_child(path, gencurve_answers(0), env).cpu_seconds * 1e3);
            std::sort(ms.begin(), ms.end());
            // With an even number of repetitions this is the upper of the two middle values, not
            // their mean.
            return ms[ms.size() / 2];
        };
        const double program_startup = startup_ms(SELFSIM_BIN_DIR "/gencurve", {"SELFSIM_DRIVER=none", png}),
                     floor_startup = startup_ms(SELFSIM_BENCH_DIR "/gencurve_floor", {});
        std::string text = format(
            "## Start-up and memory\n\ngencurve at depth 0 takes %.1f ms of CPU, its floor %.1f ms: C++'s own "
            "libraries are linked statically, and the window's part and SDL2 are loaded only where a window is "
            "tried. Beyond that difference, drawing adds",
            program_startup, floor_startup);
        for (const program_case& p : programs) {
            const std::string name = "w4/" + std::string(p.name);
            // The difference goes from milliseconds to seconds and is taken off each repetition's
            // time before the division: 1.10 s with 20 ms of difference over a floor of 1.00 s
            // gives 1.08, printed as +8 %.
            const double beyond = medians.median_ratio(name, "floor_seconds", (program_startup - floor_startup) * 1e-3);
            // Comparing addresses finds the first program, which follows "adds" without a comma;
            // this needs p to be a reference.
            text += format(&p == &programs.front() ? " %+.0f %% to " : ", %+.0f %% to ", (beyond - 1) * 100) + p.name;
        }
        results r;
        r.section = text + " in the whole runs on one thread.\n";
        return r;
    };
}

// Peak memory of gencurve, measured after the run: the same at depth 5 and 11, and beyond
// the framebuffer the same on a screen 218 times as large.
results_after_run peak_memory(const bench_inputs& in) {
    return [png = in.png](const median_collector&) {
        const auto peak = [&](int depth, int w, int h) {
            return run_child(SELFSIM_BIN_DIR "/gencurve", gencurve_answers(depth),
                             {"SELFSIM_DRIVER=none", png, size_setting(w, h)})
                       .peak_kib /
                   1024.0;
        };
        // One byte a pixel: 640 x 480 is about 0.29 MiB, 8192 x 8192 is 64 MiB.
        const double mib = 1024.0 * 1024.0, small_fb_mib = double(width) * height / mib,
                     big_fb_mib = double(big) * big / mib;
        const double shallow = peak(5, width, height), deep = peak(11, width, height), deep_big = peak(11, big, big);
        results r;
        r.section = format(
                        "gencurve's peak resident size is %.1f MiB at depth 5 and %.1f MiB at depth 11, "
                        "about %.1f MiB beyond the 640 x 480 framebuffer whatever the depth: the code and the "
                        "shared libraries. ",
                        shallow, deep, deep - small_fb_mib) +
                    format(
                        "At depth 11 on 8192 x 8192 it is %.1f MiB, less than its framebuffer of %.0f MiB, whose "
                        "pages the figure does not touch are never resident.\n",
                        deep_big, big_fb_mib);
        return r;
    };
}
