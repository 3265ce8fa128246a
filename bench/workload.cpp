/*
 * Builds the answers fed to the example programs and registers benchmark cases of two kinds.
 * Bodies run inside the bench go through `add`, where the library chooses the iteration count.
 * Pairs of child processes go through `add_in_turns`, which rests on `add_timed` and leaves it to
 * a callback to report the time. `add_program` is such a pair, a program against its floor.
 */
#include "bench/workload.h"

#include <cmath>

#include "platform/raster/rasterizer.h"

std::string gencurve_answers(int depth, int edges) {
    return std::to_string(edges) + "\n" + std::to_string(depth) + "\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";
}

std::string size_setting(int w, int h) { return "SELFSIM_SIZE=" + std::to_string(w) + "x" + std::to_string(h); }

// The line counts are worked out from the answers and must change with them: gencurve puts 4
// pieces on each of 4 edges at every level, so 4 * 4^11 = 16777216; the other two come to 4251524
// and 2391486.
const std::vector<program_case> programs = {
    {"gencurve", "`gencurve` example, depth 11, 16.8 M lines", gencurve_answers(11), 4 * std::pow(4.0, 11)},
    {"sqcurve", "`sqcurve` 12 / 0.4, 4.3 M lines", "12\n0.4\n", 4 * (2 * std::pow(3.0, 12) - 1)},
    {"triangle", "`triangle` 13, 2.4 M lines", "13\n", 3 + 3 * (std::pow(3.0, 13) - 1) / 2},
};

void draw_ours(framebuffer& fb, const segment_list& segments) {
    for (const segment& s : segments) draw_line(fb, s.x1, s.y1, s.x2, s.y2, white);
}

void add(const std::string& name, body run, int reps) {
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
        ->Repetitions(reps)
        ->MinTime(min_seconds)
        ->Unit(benchmark::kMillisecond);
}

// With manual time the library measures nothing, so the body has to call SetIterationTime in its
// single iteration.
void add_timed(const std::string& name, body run, int reps) {
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
        ->Repetitions(reps)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void add_in_turns(const std::string& name, const command& ours, const command& partner, const std::string& input,
                  int reps, kept_from_pair keep) {
    // Each repetition enters the body afresh with one iteration, so the flag lives outside it,
    // shared by all copies of the lambda. It is flipped before use: the partner goes first in the
    // first run.
    const auto partner_first = std::make_shared<bool>(false);
    add_timed(
        name,
        [=](benchmark::State& state) {
            for (auto _ : state) {
                const auto run = [&](const command& c) { return run_child(c.path, input, c.env); };
                *partner_first = !*partner_first;
                child_run partner_run, our_run;
                if (*partner_first) {
                    partner_run = run(partner);
                    our_run = run(ours);
                } else {
                    our_run = run(ours);
                    partner_run = run(partner);
                }
                // The loop has to be left by hand after SkipWithError, and `keep` is not called,
                // so a failed pair leaves no time. Our status is the one told if both failed.
                if (our_run.status != 0 || partner_run.status != 0) {
                    state.SkipWithError(("a run ended with status " +
                                         std::to_string(our_run.status ? our_run.status : partner_run.status))
                                            .c_str());
                    break;
                }
                keep(state, our_run, partner_run);
            }
        },
        reps);
}

void add_program(const std::string& name, const std::string& program, const std::string& floor,
                 const std::string& input, const std::vector<std::string>& env) {
    add_in_turns(name, {program, env}, {floor, {}}, input, program_repetitions,
                 [](benchmark::State& state, const child_run& program_run, const child_run& floor_run) {
                     state.SetIterationTime(program_run.cpu_seconds);
                     state.counters["floor_seconds"] = floor_run.cpu_seconds;
                 });
}
