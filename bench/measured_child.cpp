/*
 * Measures a program by running it through the small measured_run helper and parsing the line of
 * four numbers that it prints.
 */
#include "bench/measured_child.h"

#include <cstdio>

#include "testing/child_process.h"

child_run run_child(const std::string& path, const std::string& input, const std::vector<std::string>& env) {
    child_options options;
    options.argv = {SELFSIM_BENCH_DIR "/measured_run", path};
    options.env = env;
    const child_ending measured = run_child_process(options, input, a_day_ms);
    child_run run{127, 0, 0, 0};
    // A partly read line is discarded whole, so status 127 never comes with stray times.
    if (measured.status != 0 || std::sscanf(measured.out.c_str(), "%d %lf %ld %lf", &run.status, &run.cpu_seconds,
                                            &run.peak_kib, &run.wall_seconds) != 4)
        return {127, 0, 0, 0};
    return run;
}
