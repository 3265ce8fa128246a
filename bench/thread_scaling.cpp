/*
 * Registers a timed case for each pair of program and thread count, then turns the medians into a
 * table of times and speed-ups. The two halves meet only through scaling_name and the list of
 * counts, which the returned function copies, so both must see the same names and counts.
 */
#include <cmath>

#include "bench/table.h"
#include "bench/workload.h"
#include "platform/base/threads.h"

namespace {

std::string scaling_name(const program_case& p, int n) { return "w8/" + std::string(p.name) + "/" + std::to_string(n); }

// The section: a row a program, its time on each count of threads and the speed-up.
results scaling_section(const std::vector<int>& counts, const median_collector& medians) {
    std::vector<std::vector<std::string>> cells = {{"figure"}};
    for (const int n : counts) cells[0].push_back(std::to_string(n) + (n == 1 ? " thread" : " threads"));
    for (const program_case& p : programs) {
        // The count of 1 is among the registered ones, so this case exists for each program and is
        // the numerator of the speed-ups: 800 ms on one thread and 200 ms on four print as 4.0x.
        const double one = medians.median_seconds(scaling_name(p, 1));
        cells.push_back({p.label});
        for (const int n : counts) {
            const double seconds = medians.median_seconds(scaling_name(p, n));
            // A failed case has a NaN median, which is tested first so that it is not printed as a
            // time.
            cells.back().push_back(std::isnan(seconds) ? "failed"
                                   : n == 1            ? format("%.0f ms", seconds * 1e3)
                                                       : format("%.0f ms, %.1fx", seconds * 1e3, one / seconds));
        }
    }
    results r;
    r.section =
        "## The drawing threads\n\n"
        "Each program of the whole runs above with no screen and a PNG, on `SELFSIM_THREADS=N`, "
        "from its start to its end, and how many times as fast as on one thread.\n\n" +
        markdown_table(cells) +
        "\nWhat bounds them: a few milliseconds of every run are no drawing (starting a process, the "
        "questions, the PNG, naming the file), which the threads do not shorten: the shorter the "
        "figure, the less it gains (`triangle` 13 most). One thread's speed also depends on the CPU "
        "it gets and on what else runs there.\n";
    return r;
}

}  // namespace

// Workload 8: each whole program of workload 4 on 1, 2, 4, ... threads and on every CPU,
// timed from its start to its end, and the speed-up over one thread.
results_after_run thread_scaling(const bench_inputs& in) {
    std::vector<int> counts;
    // Powers of two strictly below the CPU count, then the count itself, so none appears twice: 6
    // CPUs give 1, 2, 4, 6, 8 give 1, 2, 4, 8, and a single CPU gives just 1.
    for (int n = 1; n < usable_cpus(); n *= 2) counts.push_back(n);
    counts.push_back(usable_cpus());
    for (const program_case& p : programs)
        for (const int n : counts) {
            const std::string path = SELFSIM_BIN_DIR "/" + std::string(p.name), answers = p.answers;
            const std::vector<std::string> env = {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=" + std::to_string(n),
                                                  in.png};
            // The case's function copies the path, answers and environment, as these locals end
            // with each turn of the loop.
            add_timed(
                scaling_name(p, n),
                [=](benchmark::State& state) {
                    for (auto _ : state) {
                        const child_run run = run_child(path, answers, env);
                        // This also catches the 127 that run_child returns when it could not
                        // measure the program.
                        if (run.status != 0) {
                            state.SkipWithError("a run ended with a status other than 0");
                            break;
                        }
                        // Wall time, because CPU time adds up over the threads and would hide what
                        // they gain.
                        state.SetIterationTime(run.wall_seconds);
                    }
                },
                program_repetitions);
        }
    return [counts](const median_collector& medians) { return scaling_section(counts, medians); };
}
