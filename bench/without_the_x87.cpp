/*
 * Compares two builds of each program's floor and reports how often the checks on doubles gave
 * way. The times come from cases registered before the run; the counts come from a third build,
 * run once a program on the same answers when the section is made, so that counting adds nothing
 * to the timed runs.
 */
#include <cstdio>

#include "bench/table.h"
#include "bench/workload.h"
#include "testing/child_process.h"

// The arithmetic without the x87: each program's floor built so (PROGRAM_portable) against
// the default floor, in turns; and how often its double path gave way on the same figures
// (PROGRAM_counted, which prints its counts at exit).
results_after_run without_the_x87(const bench_inputs&) {
    for (const program_case& p : programs) {
        const std::string name = p.name;
        // The portable build takes the place of the program and the default build that of its
        // floor, so "floor_seconds" is the time with the x87 and a ratio above 1 means that the
        // portable build is slower.
        add_program("w7/" + name, SELFSIM_BENCH_DIR "/" + name + "_portable", SELFSIM_BENCH_DIR "/" + name + "_floor",
                    p.answers, {});
    }
    return [](const median_collector& medians) {
        results r;
        std::vector<std::vector<std::string>> cells = {{"floor", "without the x87", "with it", "ratio",
                                                        "checked evaluations", "rechecked exactly",
                                                        "in the software type"}};
        for (const program_case& p : programs) {
            const std::string name = p.name;
            child_options counted;
            counted.argv = {std::string(SELFSIM_BENCH_DIR "/") + name + "_counted"};
            const child_ending run = run_child_process(counted, p.answers, a_day_ms);
            unsigned long long evaluations = 0, rechecked = 0, slow = 0;
            // The status is tested first, so the output of a failed run is not parsed, and all
            // three numbers must be there.
            const bool read =
                run.status == 0 &&
                std::sscanf(run.err.c_str(), "rounding: %llu evaluations, %llu rechecked, %llu in extended",
                            &evaluations, &rechecked, &slow) == 3;
            // One program whose counts could not be read marks the whole section as failed, though
            // the table is still made with its row.
            r.failed |= !read;
            // A share of all evaluations: 25 of 10,000 gives "25 (0.25 %)". With no evaluations
            // the count stands alone, which avoids dividing by zero.
            const auto share = [&](unsigned long long n) {
                return std::to_string(n) +
                       (evaluations ? format(" (%.2g %%)", 100 * double(n) / double(evaluations)) : "");
            };
            // The ratio is the median of the repetitions' own ratios, so it may differ a little
            // from the quotient of the two medians beside it.
            cells.push_back({p.label, format("%.3f s", medians.median_seconds("w7/" + name)),
                             format("%.3f s", medians.median_counter("w7/" + name, "floor_seconds")),
                             format("%.2fx", medians.median_ratio("w7/" + name, "floor_seconds")),
                             read ? std::to_string(evaluations) : "not read", share(rechecked), share(slow)});
        }
        r.section =
            "## Without the x87\n\n"
            "Each program's floor built with `-DSELFSIM_NO_X87=ON`, as on CPUs without the x87, against the "
            "default floor, in turns, in CPU time; and how often the recursions' checked expressions in "
            "doubles gave way on the same figures (docs/design.md, \"The arithmetic in doubles\").\n\n" +
            markdown_table(cells) +
            "\nWhat bounds them: both builds compute the recursions in doubles; they differ only where a "
            "check gives way, which is rare, and in the set-up of the figure.\n";
        return r;
    };
}
