#pragma once
// What the bench's workloads share: the repetitions, the screens, the gencurve example, the
// inputs made once, and the ways a case is registered with Google Benchmark. Each workload
// is a file of its own, named in main.cpp's table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/measured_child.h"
#include "bench/medians.h"
#include "bench/segments.h"
#include "platform/raster/framebuffer.h"

constexpr int repetitions = 9;
constexpr int program_repetitions = 11;  // whole programs vary most from run to run
constexpr int slow_repetitions = 3;  // peers' cases of several seconds an iteration
constexpr int window_repetitions = 5;  // 10^8 lines, twice
constexpr double min_seconds = 0.2;
constexpr uint8_t white = 15;
constexpr int width = 640, height = 480, big = 8192;  // the screens, in pixels

// The gencurve example: the generator with one spike on a square, or on another polygon.
std::string gencurve_answers(int depth, int edges = 4);

std::string size_setting(int w, int h);

// The bench's files, in a folder of its own, removed at its end; without one it ends at once.
struct workspace {
    std::string folder;
    workspace() {
        char pattern[] = "/tmp/selfsim-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("bench: /tmp/selfsim-bench-XXXXXX");
            std::exit(1);
        }
        folder = pattern;
    }
    ~workspace() { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return folder + "/" + name; }
};

using shared_segments = std::shared_ptr<const segment_list>;

// What several workloads use: the files' folder and the gencurve example at depth 8, 262144
// lines, on the small screen and on the big one.
struct bench_inputs {
    workspace ws;
    std::string png = "SELFSIM_OUTPUT=" + ws.file("figure.png");
    shared_segments figure, big_figure;
};

// What a workload adds once the benchmarks have run: its section of the report (a heading,
// its tables, what bounds their figures), and whether a check failed, which ends the bench
// with status 1.
struct results {
    std::string section;
    bool failed = false;
};
using results_after_run = std::function<results(const median_collector&)>;

// A workload registers its benchmarks, if it has any, and gives what makes its section
// once they have run.
using workload = results_after_run (*)(const bench_inputs&);
results_after_run line_drawing(const bench_inputs& in);  // workloads 1 to 3
results_after_run whole_programs(const bench_inputs& in);  // 4
results_after_run file_writers(const bench_inputs& in);  // 5
results_after_run window(const bench_inputs& in);  // 6
results_after_run without_the_x87(const bench_inputs& in);  // 7
results_after_run thread_scaling(const bench_inputs& in);  // 8
results_after_run many_edged_polygons(const bench_inputs& in);
results_after_run against_plain_program(const bench_inputs& in);  // 9
results_after_run startup(const bench_inputs& in);
results_after_run peak_memory(const bench_inputs& in);

// Each program at a deep figure, with its lines and answers.
struct program_case {
    const char* name;
    const char* label;
    std::string answers;
    double lines;
};
extern const std::vector<program_case> programs;

void draw_ours(framebuffer& fb, const segment_list& segments);

using body = std::function<void(benchmark::State&)>;

// A case timed by Google Benchmark itself, `reps` times.
void add(const std::string& name, body run, int reps = repetitions);

// A program as a case runs it: its file, and what it adds to the harness's environment.
struct command {
    std::string path;
    std::vector<std::string> env;
};

// What a case keeps of an iteration's two runs: the iteration's time and its counters.
using kept_from_pair = std::function<void(benchmark::State&, const child_run& ours, const child_run& partner)>;

// A case whose every iteration runs `ours` and `partner` on `input` once each, in turns,
// the partner first on every other iteration, so that neither always meets the machine as
// the other left it and a ratio is taken while the machine is the same; a run that ends
// with a status other than 0 fails the case.
void add_in_turns(const std::string& name, const command& ours, const command& partner, const std::string& input,
                  int reps, kept_from_pair keep);

// A whole program and its floor, in turns, timed by their own CPU seconds: the program's
// as the iteration's time, the floor's as a counter, so that the time drawing adds is
// taken within each repetition.
void add_program(const std::string& name, const std::string& program, const std::string& floor,
                 const std::string& input, const std::vector<std::string>& env);

// A case whose one iteration's time the body gives itself, `reps` times.
void add_timed(const std::string& name, body run, int reps);
