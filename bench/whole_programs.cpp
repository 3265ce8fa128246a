/*
 * Pairs each program with its floor build on the same answers and settings, then lays the medians
 * out as rates. The "w4/" names tie registration to the table, and the start-up section reads the
 * same cases, so a renamed case must change in all these places.
 */
#include "bench/table.h"
#include "bench/workload.h"

// Workload 4: each whole program against its floor, on one thread as the floor.
results_after_run whole_programs(const bench_inputs& in) {
    for (const program_case& p : programs) {
        const std::string name = p.name;
        add_program("w4/" + name, SELFSIM_BIN_DIR "/" + name, SELFSIM_BENCH_DIR "/" + name + "_floor", p.answers,
                    {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", in.png});
    }
    return [](const median_collector& medians) {
        std::vector<table_row> rows;
        for (const program_case& p : programs) {
            const std::string name = p.name;
            // The floor is given as a counter of our own case, since its seconds were taken in
            // that case's repetitions and not under a benchmark of its own.
            rows.push_back({p.label, "Mlines/s", p.lines, "w4/" + name, {{"floor", "w4/" + name, "floor_seconds"}}});
        }
        results r;
        r.section =
            "## Whole programs on one thread\n\n"
            "Each program with no screen, on one thread, writing a PNG, against its floor: the same "
            "program's recursion and mapping over a graphics double whose `line` does nothing, run in "
            "turns with it; the floor's cell gives its rate and what drawing adds to its CPU time.\n\n" +
            markdown_table(medians, rows) +
            "\nWhat bounds them: the floor is the recursion's calls and the mapping of each point to a "
            "pixel; drawing adds the rasteriser's walk and stores for each line.\n";
        return r;
    };
}
