#include <cmath>

#include "bench/table.h"
#include "bench/workload.h"
#include "platform/base/threads.h"

namespace {

// Polygons of thousands of edges and one point, 262,144 lines each: an edge of 256 lines
// (1024 edges), the least a piece of its own may draw, or of fewer.
struct polygon {
    int edges, depth;
};
constexpr polygon polygons[] = {{1024, 8}, {4096, 6}, {16384, 4}, {32767, 3}};

std::string polygon_answers(const polygon& p) {
    return std::to_string(p.edges) + "\n" + std::to_string(p.depth) + "\n1\n-0.3159637451171875\n-0.25\n1.0\n";
}

std::string case_name(const polygon& p, const char* format, int threads) {
    return "polygons/" + std::to_string(p.edges) + "/" + format + "/" + std::to_string(threads);
}

// One polygon as PNG or SVG (`kind`) on `n` threads against one thread, in turns.
void add_polygon(const polygon& p, const char* kind, int n, const std::string& folder) {
    const std::string path = SELFSIM_BIN_DIR "/gencurve";
    const std::string output = "SELFSIM_OUTPUT=" + folder + "/polygon." + kind;
    add_in_turns(case_name(p, kind, n), {path, {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=" + std::to_string(n), output}},
                 {path, {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=1", output}}, polygon_answers(p), program_repetitions,
                 [](benchmark::State& state, const child_run& run, const child_run& one_run) {
                     state.SetIterationTime(run.wall_seconds);
                     state.counters["one_thread_seconds"] = one_run.wall_seconds;
                     state.counters["ratio"] = run.wall_seconds / one_run.wall_seconds;
                 });
}

// The section: a row a polygon and kind, one thread's time, then each count's and its ratio.
results polygon_section(const std::vector<int>& counts, const median_collector& medians) {
    results r;
    std::vector<std::vector<std::string>> cells = {{"polygon", "1 thread"}};
    for (const int n : counts) cells[0].push_back(std::to_string(n) + " threads");
    for (const polygon& p : polygons)
        for (const char* kind : {"png", "svg"}) {
            cells.push_back({format("%d edges, depth %d, %s", p.edges, p.depth, kind)});
            const double one = medians.median_counter(case_name(p, kind, counts[0]), "one_thread_seconds");
            cells.back().push_back(std::isnan(one) ? "failed" : format("%.1f ms", one * 1e3));
            for (const int n : counts) {
                const std::string name = case_name(p, kind, n);
                const double seconds = medians.median_seconds(name), ratio = medians.median_counter(name, "ratio");
                if (std::isnan(seconds)) r.failed = true;
                cells.back().push_back(std::isnan(seconds) ? "failed" : format("%.1f ms, %.2fx", seconds * 1e3, ratio));
            }
        }
    r.section =
        "## Many-edged polygons\n\n"
        "gencurve's polygons of thousands of edges and one point, 262,144 lines each, with no screen, "
        "on `SELFSIM_THREADS=N`, each run in turns with one thread, from its start to its end; the "
        "ratio is the median of the pairs' ratios of wall time to one thread's.\n\n" +
        markdown_table(cells) +
        "\nWhat bounds them: an edge of 256 lines (1024 edges) is too small a piece to hand to "
        "another thread alone, so the edges are taken in runs; an edge of fewer lines is too small to "
        "keep as a piece, and the figure is drawn on one thread whatever the count.\n";
    return r;
}

}  // namespace

// Many-edged polygons as PNG and SVG on 2, 4 and every CPU's threads, each iteration run
// in turns with one thread, so that a ratio is taken while the machine is the same.
results_after_run many_edged_polygons(const bench_inputs& in) {
    std::vector<int> counts = {2, 4};
    if (usable_cpus() > 4) counts.push_back(usable_cpus());
    const std::string folder = in.ws.folder;
    for (const polygon& p : polygons)
        for (const char* kind : {"png", "svg"})
            for (const int n : counts) add_polygon(p, kind, n, folder);
    return [counts](const median_collector& medians) { return polygon_section(counts, medians); };
}
