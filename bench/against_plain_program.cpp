#include <cmath>

#include "bench/table.h"
#include "bench/workload.h"

namespace {

// A whole run of gencurve against the plain program's, in one case.
struct against_plain {
    const char* name;
    const char* label;
    std::string answers;
    int width, height;
    const char* file;  // figure.png or figure.svg
    int repetitions;
    bool one_thread = false;  // gencurve on one thread, as the peer draws, else on its CPUs
};

// The cases, from the shortest run to the longest screen.
std::vector<against_plain> plain_cases() {
    // The segment at `depth`, a zigzag of 9 points: 10^depth lines.
    const auto segment_answers = [](int depth) {
        std::string a = "1\n" + std::to_string(depth) + "\n9\n";
        for (int i = 1; i <= 9; ++i) a += std::to_string(i / 10.0) + (i % 2 ? " 0.1\n" : " -0.1\n");
        return a + "1.0\n";
    };
    return {
        {"depth0", "the example at depth 0, PNG", gencurve_answers(0), width, height, "figure.png",
         program_repetitions},
        {"depth8", "the example at depth 8, 262,144 lines, PNG", gencurve_answers(8), width, height, "figure.png",
         program_repetitions},
        {"depth11", "the example at depth 11, 16.8 M lines, PNG", gencurve_answers(11), width, height, "figure.png",
         program_repetitions},
        {"depth11_one_thread", "the same on one thread", gencurve_answers(11), width, height, "figure.png",
         program_repetitions, true},
        {"zigzag_one_thread", "`1 8 9`: a zigzag of 9 points, 10^8 lines, PNG, on one thread", segment_answers(8),
         width, height, "figure.png", slow_repetitions, true},
        {"billion", "`1 9 9`: a zigzag of 9 points, 10^9 lines, PNG", segment_answers(9), width, height, "figure.png",
         slow_repetitions},
        {"svg", "the example at depth 9, 1 M lines, SVG", gencurve_answers(9), width, height, "figure.svg",
         program_repetitions},
        {"big", "the example at depth 8 on 8192 x 8192, PNG", gencurve_answers(8), big, big, "figure.png",
         slow_repetitions},
    };
}

// Each iteration runs the two in turns and takes gencurve's wall time, the rest as counters.
void add_against_plain(const against_plain& c, const workspace& ws) {
    const std::vector<std::string> env = {"SELFSIM_OUTPUT=" + ws.file(c.file), size_setting(c.width, c.height)};
    std::vector<std::string> ours = env;
    ours.push_back("SELFSIM_DRIVER=none");
    if (c.one_thread) ours.push_back("SELFSIM_THREADS=1");
    add_in_turns("w9/" + std::string(c.name), {SELFSIM_BIN_DIR "/gencurve", ours},
                 {SELFSIM_BENCH_DIR "/gencurve_peer", env}, c.answers, c.repetitions,
                 [](benchmark::State& state, const child_run& run, const child_run& plain) {
                     state.SetIterationTime(run.wall_seconds);
                     state.counters["cpu_seconds"] = run.cpu_seconds;
                     state.counters["peak_mib"] = double(run.peak_kib) / 1024;
                     state.counters["plain_wall_seconds"] = plain.wall_seconds;
                     state.counters["plain_cpu_seconds"] = plain.cpu_seconds;
                     state.counters["wall_ratio"] = run.wall_seconds / plain.wall_seconds;
                     state.counters["cpu_ratio"] = run.cpu_seconds / plain.cpu_seconds;
                 });
}

// The section: a row a case, with what failed and the big screen's peak memory below.
results plain_section(const std::vector<against_plain>& cases, const median_collector& medians) {
    results r;
    std::vector<std::vector<std::string>> cells = {
        {"run", "selfsim, wall / CPU", "plain, wall / CPU", "ratio of wall times", "ratio of CPU times"}};
    std::string failures, memory;
    for (const against_plain& c : cases) {
        const std::string name = "w9/" + std::string(c.name);
        if (std::isnan(medians.median_seconds(name))) {
            failures += std::string("\n") + c.label + " failed: " + medians.error(name) + "\n";
            r.failed = true;
            continue;
        }
        cells.push_back({c.label,
                         format("%.1f / %.1f ms", medians.median_seconds(name) * 1e3,
                                medians.median_counter(name, "cpu_seconds") * 1e3),
                         format("%.1f / %.1f ms", medians.median_counter(name, "plain_wall_seconds") * 1e3,
                                medians.median_counter(name, "plain_cpu_seconds") * 1e3),
                         format("%.3f", medians.median_counter(name, "wall_ratio")),
                         format("%.3f", medians.median_counter(name, "cpu_ratio"))});
        if (c.width == big)
            memory = format(
                "\nOn 8192 x 8192 gencurve's peak resident size was %.1f MiB, with a framebuffer "
                "of %.0f MiB.\n",
                medians.median_counter(name, "peak_mib"), double(big) * big / (1024.0 * 1024.0));
    }
    r.section =
        "## gencurve against a plain program\n\n"
        "gencurve as a user runs it (with no screen, on every CPU, or on one thread where the row says "
        "so) against a straightforward program that draws the same lines, the same SVG bytes, on one "
        "thread, with a textbook Bresenham walk, a `std::vector` for the screen and libpng at its "
        "defaults (`bench/gencurve_peer.cpp`), the two run in turns. The peer is built as a person "
        "builds such a program, `" SELFSIM_PEER_COMMAND "`, with none of the project's options; "
        "gencurve as the project builds it. A ratio is the median of the runs' ratios, so it need not "
        "be the ratio of the medians beside it.\n\n" +
        markdown_table(cells) + failures + memory +
        "\nWhat bounds them: at depth 0 the start of a process and the program's own start-up; deeper, "
        "the drawing, shared by the drawing threads, and the PNG's rows compressed in bands on every "
        "CPU; the SVG's pieces are formatted on the drawing threads but written to the file in call "
        "order by one thread. On one thread the ratio is the drawing's own: the recursion's "
        "arithmetic, checked in doubles, and the pen's points mapped and drawn in runs, against the "
        "peer's long doubles and a textbook walk a line.\n";
    return r;
}

}  // namespace

// Workload 9: gencurve against gencurve_peer, a straightforward program that draws the same
// lines (the same SVG bytes) on one thread, with a textbook Bresenham walk, a std::vector
// for the screen and libpng at its defaults. Each iteration runs the two in turns, gencurve
// as a user runs it (on its CPUs, or on one thread where the case says so); the ratios are
// the medians of each iteration's ratio.
results_after_run against_plain_program(const bench_inputs& in) {
    const std::vector<against_plain> cases = plain_cases();
    for (const against_plain& c : cases) add_against_plain(c, in.ws);
    return [cases](const median_collector& medians) { return plain_section(cases, medians); };
}
