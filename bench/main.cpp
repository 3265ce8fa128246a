// The bench: our rasteriser, whole programs and the file writers against peer line
// drawers, measured in one run; prints its report in Markdown, the tables of medians and
// ratios with what bounds them, and writes it to the file named by its first argument.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bench/table.h"
#include "bench/workload.h"
#include "platform/base/threads.h"

namespace {

// The gencurve example's line calls at `depth` on a w x h screen, from the real
// recursion over a recording graphics double.
segment_list gencurve_segments(const workspace& ws, int depth, int w, int h) {
    const std::string path = ws.file("segments");
    const child_run run = run_child(SELFSIM_BENCH_DIR "/gencurve_recorder", gencurve_answers(depth),
                                    {"SELFSIM_OUTPUT=" + path, size_setting(w, h)});
    return run.status == 0 ? read_segments(path) : segment_list{};
}

// The load average `when`, which moves every figure.
std::string load_average(const char* when) {
    std::string load = "unknown";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0;
        if (std::fscanf(f, "%lf %lf", &one, &five) == 2) load = format("%.1f over a minute, %.1f over five", one, five);
        std::fclose(f);
    }
    return std::string("The load average ") + when + ": " + load + ".\n";
}

// The machine the bench runs on, and the day.
std::string machine() {
    std::string model = "an unknown CPU";
    if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (const char* colon = std::strchr(line, ':'); colon && std::strncmp(line, "model name", 10) == 0) {
                model = colon + 2;
                model.erase(model.find_last_not_of(" \n") + 1);
                break;
            }
        std::fclose(f);
    }
    char day[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return std::string("The run: ") + day + ", on " + model + ", " + std::to_string(usable_cpus()) +
           " CPUs usable, built by " +
#ifdef __clang__
           "clang "
#else
           "g++ "
#endif
           __VERSION__ +
           " with -O3. On a machine shared with others one thread's speed depends on the CPU it "
           "gets and the load moves every figure, those of the threads most. ";
}

// The workloads in the table's order. Each registers its benchmarks, if it has any, and
// gives what makes its rows and notes once they have run; a new workload is one more
// function here.
const std::vector<workload> workloads = {
    line_drawing,   whole_programs,      without_the_x87,       file_writers, window,
    thread_scaling, many_edged_polygons, against_plain_program, startup,      peak_memory,
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // Repetitions of all cases run in a shuffled order, so that a slow spell of the
    // machine spreads over all of them instead of one.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    bench_inputs in;
    in.figure = std::make_shared<segment_list>(gencurve_segments(in.ws, 8, width, height));
    in.big_figure = std::make_shared<segment_list>(gencurve_segments(in.ws, 8, big, big));
    if (in.figure->size() != 262144 || in.big_figure->size() != 262144) {
        std::fprintf(stderr, "bench: the gencurve recorder did not give 262144 lines\n");
        return 1;
    }

    const std::string report_path = count > 1 ? args[1] : "";
    const std::string start = machine() + load_average("at its start");
    std::vector<results_after_run> after_run;
    for (const auto& workload : workloads) after_run.push_back(workload(in));
    median_collector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    std::string report = format(
        "# Performance\n\n"
        "Written by `make bench` (`bench/main.cpp`) from one run: edit the bench, not this file. Each figure is "
        "the median of %d repetitions of its case, all cases' repetitions taken in one shuffled order, ",
        repetitions);
    report += format("%d of each whole program, ", program_repetitions) +
              format("%d of the slowest cases and ", slow_repetitions) +
              format("%d of the window's.\n\n", window_repetitions) + start;
    bool failed = false;
    for (const results_after_run& finish : after_run) {
        const results r = finish(medians);
        report += "\n" + r.section;
        failed |= r.failed;
    }
    report += std::string("\n") + load_average("at its end");
    std::fputs(report.c_str(), stdout);
    if (!report_path.empty()) {
        FILE* out = std::fopen(report_path.c_str(), "w");
        if (!out || std::fputs(report.c_str(), out) < 0 || std::fclose(out) != 0) {
            std::fprintf(stderr, "bench: %s not written\n", report_path.c_str());
            return 1;
        }
    }
    return failed ? 1 : 0;
}
