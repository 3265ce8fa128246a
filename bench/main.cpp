// The bench: our rasteriser, whole programs and the file writers against peer line
// drawers, measured in one run; prints its report in Markdown, the tables of medians and
// ratios with what bounds them, and writes it to the file named by its first argument.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/measured_child.h"
#include "bench/medians.h"
#include "bench/peers.h"
#include "bench/segments.h"
#include "bench/table.h"
#include "bench/textbook_line.h"
#include "bench/window_case.h"
#include "platform/files/png_writer.h"
#include "platform/files/svg_writer.h"
#include "platform/raster/rasterizer.h"
#include "tests/child_process.h"

namespace {

constexpr int repetitions = 9;
constexpr int program_repetitions = 11;  // whole programs vary most from run to run
constexpr int slow_repetitions = 3;  // peers' cases of several seconds an iteration
constexpr int window_repetitions = 5;  // 10^8 lines, twice
constexpr double min_seconds = 0.2;
constexpr uint8_t white = 15;
constexpr int width = 640, height = 480, big = 8192;  // the screens, in pixels

// The gencurve example: the generator with one spike on a square, or on another polygon.
std::string gencurve_answers(int depth, int edges = 4) {
    return std::to_string(edges) + "\n" + std::to_string(depth) + "\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";
}

struct workspace {
    std::string folder;
    workspace() {
        char pattern[] = "/tmp/selfsim-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~workspace() {
        if (folder != "/tmp") std::filesystem::remove_all(folder);
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }
};

std::string size_setting(int w, int h) { return "SELFSIM_SIZE=" + std::to_string(w) + "x" + std::to_string(h); }

// The gencurve example's line calls at `depth` on a w x h screen, from the real
// recursion over a recording graphics double.
segment_list gencurve_segments(const workspace& ws, int depth, int w, int h) {
    const std::string path = ws.file("segments");
    const child_run run = run_child(SELFSIM_BENCH_DIR "/gencurve_recorder", gencurve_answers(depth),
                                    {"SELFSIM_OUTPUT=" + path, size_setting(w, h)});
    return run.status == 0 ? read_segments(path) : segment_list{};
}

void draw_ours(framebuffer& fb, const segment_list& segments) {
    for (const segment& s : segments) draw_line(fb, s.x1, s.y1, s.x2, s.y2, white);
}

void draw_textbook(framebuffer& fb, const segment_list& segments) {
    for (const segment& s : segments) textbook_line(fb, s.x1, s.y1, s.x2, s.y2, white);
}

struct pixel_check {
    bool same;  // every segment lit the pixels of the textbook walk, and only those
    size_t pixels;  // pixels lit on the screen, counted segment by segment
    size_t clip_differs;  // pixels where the whole drawing differs from the textbook line's
};

// Draws each segment alone, by us and by the textbook walk, and compares the pixels in the
// segment's box on the screen, then the whole drawings; and the whole drawing against the
// Cohen-Sutherland textbook line's.
pixel_check check_pixels(int w, int h, const segment_list& segments) {
    framebuffer ours(w, h), walk(w, h);
    pixel_check check{true, 0, 0};
    for (const segment& s : segments) {
        const int x0 = std::max(0, std::min<int>(s.x1, s.x2)), x1 = std::min(w - 1, std::max<int>(s.x1, s.x2));
        const int y0 = std::max(0, std::min<int>(s.y1, s.y2)), y1 = std::min(h - 1, std::max<int>(s.y1, s.y2));
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            std::memset(&ours.pixels[size_t(y) * size_t(w) + size_t(x0)], 0, size_t(x1 - x0 + 1));
            std::memset(&walk.pixels[size_t(y) * size_t(w) + size_t(x0)], 0, size_t(x1 - x0 + 1));
        }
        draw_line(ours, s.x1, s.y1, s.x2, s.y2, white);
        textbook_walk(walk, s.x1, s.y1, s.x2, s.y2, white);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                check.same &= ours.at(x, y) == walk.at(x, y);
                check.pixels += walk.at(x, y) != 0;
            }
    }
    check.same &= ours.pixels == walk.pixels;
    framebuffer all(w, h), textbook(w, h);
    draw_ours(all, segments);
    draw_textbook(textbook, segments);
    for (size_t i = 0; i < all.pixels.size(); ++i) check.clip_differs += all.pixels[i] != textbook.pixels[i];
    return check;
}

using body = std::function<void(benchmark::State&)>;

void add(const std::string& name, body run, int reps = repetitions) {
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
        ->Repetitions(reps)
        ->MinTime(min_seconds)
        ->Unit(benchmark::kMillisecond);
}

// Runs `a` and `b` once each, `a` first on every other call (`a_first` flips), so that
// neither always meets the machine as the other left it. Returns their runs as {a, b}.
std::pair<child_run, child_run> run_in_turns(bool& a_first, const std::function<child_run()>& a,
                                             const std::function<child_run()>& b) {
    a_first = !a_first;
    if (a_first) {
        child_run first = a();
        return {first, b()};
    }
    child_run first = b();
    return {a(), first};
}

// A whole program and its floor, each run once an iteration, in turns, and timed by their
// own CPU seconds: the program's as the iteration's time, the floor's as a counter, so that
// the time drawing adds is taken within each repetition, while the machine is the same.
void add_program(const std::string& name, const std::string& program, const std::string& floor,
                 const std::string& input, const std::vector<std::string>& env) {
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State& state) {
            static bool floor_first = false;
            for (auto _ : state) {
                const auto [floor_run, program_run] = run_in_turns(
                    floor_first, [&] { return run_child(floor, input, {}); },
                    [&] { return run_child(program, input, env); });
                if (program_run.status != 0 || floor_run.status != 0) {
                    state.SkipWithError((name + ": a run ended with status " +
                                         std::to_string(std::max(program_run.status, floor_run.status)))
                                            .c_str());
                    break;
                }
                state.SetIterationTime(program_run.cpu_seconds);
                state.counters["floor_seconds"] = floor_run.cpu_seconds;
            }
        })
        ->Repetitions(program_repetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// A program in a window against the same with no screen, in turns, each run once an
// iteration: the CPU time of the window run's drawing thread as the iteration's time; the
// other run's, the window run's in all threads, and when the window and its first frame
// showed, as counters.
void add_window(const std::string& name, const x_server& x, const std::string& program, const std::string& input,
                const std::vector<std::string>& env) {
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=, &x](benchmark::State& state) {
            if (!x.failure().empty()) {
                state.SkipWithError(x.failure().c_str());
                return;
            }
            for (auto _ : state) {
                const window_run shown = run_in_window(x, program, "gencurve", input, env);
                std::vector<std::string> none = env;
                none.push_back("SELFSIM_DRIVER=none");
                const child_run hidden = run_child(program, input, none);
                if (shown.status != 0 || hidden.status != 0 || shown.first_frame_seconds < 0) {
                    state.SkipWithError((name + ": a run ended with status " +
                                         std::to_string(std::max(shown.status, hidden.status)) +
                                         (shown.first_frame_seconds < 0 ? ", no frame seen" : ""))
                                            .c_str());
                    break;
                }
                state.SetIterationTime(shown.drawing_seconds);
                state.counters["floor_seconds"] = hidden.cpu_seconds;
                state.counters["all_threads_seconds"] = shown.all_seconds;
                state.counters["window_seconds"] = shown.window_seconds;
                state.counters["first_frame_seconds"] = shown.first_frame_seconds;
            }
        })
        ->Repetitions(window_repetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

using shared_segments = std::shared_ptr<const segment_list>;

template <class draw>
body drawing(int w, int h, shared_segments segments, draw d) {
    return [=](benchmark::State& state) {
        framebuffer fb(w, h);
        for (auto _ : state) {
            d(fb, *segments);
            benchmark::DoNotOptimize(fb.pixels.data());
            benchmark::ClobberMemory();
        }
    };
}

template <class peer>
body peer_drawing(int w, int h, shared_segments segments) {
    return [=](benchmark::State& state) {
        peer p(w, h);
        for (auto _ : state) p.draw(*segments);
    };
}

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

// Each program at a deep figure, with its lines and answers.
struct program_case {
    const char* name;
    const char* label;
    std::string answers;
    double lines;
};

const std::vector<program_case> programs = {
    {"gencurve", "`gencurve` example, depth 11, 16.8 M lines", gencurve_answers(11), 4 * std::pow(4.0, 11)},
    {"sqcurve", "`sqcurve` 12 / 0.4, 4.3 M lines", "12\n0.4\n", 4 * (2 * std::pow(3.0, 12) - 1)},
    {"triangle", "`triangle` 13, 2.4 M lines", "13\n", 3 + 3 * (std::pow(3.0, 13) - 1) / 2},
};

// Workloads 1 to 3: line drawing on the screen, ours against the textbook line and the
// peers, after a check that ours lights the textbook walk's pixels.
results_after_run line_drawing(const bench_inputs& in) {
    const shared_segments w1 = in.figure;
    const shared_segments w2 = std::make_shared<segment_list>(random_short_segments(width, height, 3, 1000000, 1));
    const shared_segments w3 = std::make_shared<segment_list>(random_long_lines(width, height, 10000, 2));
    results checked;
    size_t w3_pixels = 0;
    std::string checks;
    for (const auto& [name, list] : {std::pair{"1", w1}, {"2", w2}, {"3", w3}}) {
        const pixel_check c = check_pixels(width, height, *list);
        checked.failed |= !c.same;
        if (list == w3) w3_pixels = c.pixels;
        checks += std::string("- workload ") + name + ": " +
                  (c.same ? "the same pixels as the textbook walk, segment by segment"
                          : "**pixels that differ from the textbook walk**") +
                  "; the textbook line clipped first by Cohen-Sutherland differs in " + std::to_string(c.clip_differs) +
                  " of " + std::to_string(width * height) + " pixels.\n";
    }
    for (const auto& [tag, list] : {std::pair{"w1", w1}, {"w2", w2}, {"w3", w3}}) {
        const std::string t = tag;
        add(t + "/selfsim", drawing(width, height, list, draw_ours));
        add(t + "/textbook", drawing(width, height, list, draw_textbook));
        add(t + "/cairo", peer_drawing<cairo_peer>(width, height, list));
        add(t + "/sdl2", peer_drawing<sdl_peer>(width, height, list));
    }
    return [=](const median_collector& medians) {
        results r = checked;
        const std::vector<table_row> rows = {
            {"1: the gencurve example at depth 8, 262,144 lines",
             "Mlines/s",
             double(w1->size()),
             "w1/selfsim",
             {{"textbook", "w1/textbook"}, {"cairo", "w1/cairo"}, {"sdl2", "w1/sdl2"}}},
            {"2: 1,000,000 random segments of 0 to 3 pixels",
             "Mlines/s",
             double(w2->size()),
             "w2/selfsim",
             {{"textbook", "w2/textbook"}, {"cairo", "w2/cairo"}, {"sdl2", "w2/sdl2"}}},
            {"3: 10,000 long random lines, most clipped",
             "Mpixels/s",
             double(w3_pixels),
             "w3/selfsim",
             {{"textbook", "w3/textbook"}, {"cairo", "w3/cairo"}, {"sdl2", "w3/sdl2"}}},
        };
        r.section =
            "## Line drawing\n\n"
            "The rasteriser on a 640 x 480 framebuffer against a textbook Bresenham walk (a branch a step, "
            "clipped by Cohen-Sutherland first), Cairo and SDL2 drawing the same segments; a peer's cell "
            "gives its rate and how many times as fast ours is.\n\n" +
            markdown_table(medians, rows) +
            "\nWhat bounds them: in 1 and 2 most lines are of no length or a step or two, so a line costs "
            "its call and the few stores of its walk, read from a table; in 3 the stores of a long run, "
            "four walks side by side in SSE2 lanes, and the clipping's divisions once a line. Cairo and "
            "SDL2 pay for their generality: a path stroked, or a renderer's call, for each line.\n\n"
            "The bench checks the pixels first:\n\n" +
            checks;
        return r;
    };
}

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

// Workload 5: the PNG and SVG writers against Cairo's, on the depth 8 figure on both screens.
results_after_run file_writers(const bench_inputs& in) {
    const auto small_fb = std::make_shared<framebuffer>(width, height);
    const auto big_fb = std::make_shared<framebuffer>(big, big);
    draw_ours(*small_fb, *in.figure);
    draw_ours(*big_fb, *in.big_figure);
    FILE* null = std::fopen("/dev/null", "wb");
    for (const auto& [size, fb, list] :
         {std::tuple{"640x480", small_fb, in.figure}, {"8192x8192", big_fb, in.big_figure}}) {
        const std::string s = size;
        const int peer_reps = fb == big_fb ? slow_repetitions : repetitions;
        add("w5/png/" + s + "/selfsim", [fb = fb, null](benchmark::State& state) {
            for (auto _ : state)
                if (const refusal refused = write_png(*fb, null, 1, "/dev/null"); !refused.empty())
                    state.SkipWithError(refused.c_str());
        });
        add(
            "w5/png/" + s + "/cairo",
            [fb = fb, null](benchmark::State& state) {
                cairo_peer p(fb->width, fb->height);
                p.load(*fb);
                for (auto _ : state)
                    if (!p.write_png(null)) state.SkipWithError("cairo_surface_write_to_png_stream failed");
            },
            peer_reps);
        add("w5/svg/" + s + "/selfsim", [fb = fb, list = list, null](benchmark::State& state) {
            for (auto _ : state) {
                svg_writer svg(null, fb->width, fb->height);
                for (const segment& g : *list) svg.segment(g.x1, g.y1, g.x2, g.y2);
                svg.finish();
                if (std::ferror(null)) state.SkipWithError("svg_writer failed");
            }
        });
        add(
            "w5/svg/" + s + "/cairo",
            [fb = fb, list = list, null](benchmark::State& state) {
                for (auto _ : state)
                    if (!cairo_peer::write_svg(*list, fb->width, fb->height, null))
                        state.SkipWithError("cairo's SVG surface failed");
            },
            peer_reps);
    }
    return [null](const median_collector& medians) {
        std::fclose(null);
        std::vector<table_row> rows;
        for (const char* size : {"640x480", "8192x8192"}) {
            const std::string s = size;
            const bool small = s == "640x480";
            rows.push_back({"PNG, " + s,
                            "Mpixels/s",
                            small ? double(width) * height : double(big) * big,
                            "w5/png/" + s + "/selfsim",
                            {{"cairo", "w5/png/" + s + "/cairo"}}});
            rows.push_back({"SVG, " + s + ", 262,144 lines",
                            "Mlines/s",
                            262144,
                            "w5/svg/" + s + "/selfsim",
                            {{"cairo", "w5/svg/" + s + "/cairo"}}});
        }
        results r;
        r.section =
            "## Files\n\n"
            "The writers on one thread, into /dev/null, from the gencurve example at depth 8 on both "
            "screens, against Cairo's PNG and SVG surfaces given the same pixels or segments.\n\n" +
            markdown_table(medians, rows) +
            "\nWhat bounds them: the PNG's pixels are packed to one bit each and deflated at the fastest "
            "level, 8 MiB of rows on the big screen; the SVG is the formatting of four numbers a segment "
            "into the writer's block.\n";
        return r;
    };
}

// Workload 6: the gencurve example on a hexagon at depth 12, 6 x 4^12, about 10^8 lines,
// in a window on an X server of the bench's own, against the same with no screen, both
// drawn on one thread, whose time the window's case measures.
results_after_run window(const bench_inputs& in) {
    const auto x = std::make_shared<const x_server>("800x600x24");
    add_window("w6/gencurve", *x, SELFSIM_BIN_DIR "/gencurve", gencurve_answers(12, 6), {in.png, "SELFSIM_THREADS=1"});
    // The server stays up as long as what this returns, until the table is printed.
    return [x](const median_collector& medians) {
        results r;
        r.section =
            "## A window\n\n"
            "The gencurve example on a hexagon at depth 12, about 10^8 lines, on one thread, in a window "
            "on the bench's own Xvfb, against the same with no screen: the drawing thread's CPU time "
            "against the other run's.\n\n" +
            markdown_table(medians, {{"gencurve 6-gon, depth 12",
                                      "Mlines/s",
                                      6 * std::pow(4.0, 12),
                                      "w6/gencurve",
                                      {{"none", "w6/gencurve", "floor_seconds"}}}});
        if (!std::isnan(medians.median_seconds("w6/gencurve")))
            r.section +=
                format("\nThe window showed %.0f ms after the last answer, its first frame %.0f ms after it; ",
                       medians.median_counter("w6/gencurve", "window_seconds") * 1e3,
                       medians.median_counter("w6/gencurve", "first_frame_seconds") * 1e3) +
                format("the run took %.2f s of CPU in all its threads (the window's and its renderer's too), ",
                       medians.median_counter("w6/gencurve", "all_threads_seconds")) +
                format("%.2f s in the drawing thread; the run with no screen %.2f s.\n",
                       medians.median_seconds("w6/gencurve"), medians.median_counter("w6/gencurve", "floor_seconds"));
        r.section +=
            "\nWhat bounds them: the window's first frame waits for the X server and the renderer to start; "
            "beside the drawing thread, which looks at the display after each block of lines (about a "
            "millisecond's), the window's own thread and its renderer copy and show the framebuffer.\n";
        return r;
    };
}

// The CPUs this process may use.
int usable_cpus() {
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 1;
}

// Workload 8: each whole program of workload 4 on 1, 2, 4, ... threads and on every CPU,
// timed from its start to its end, and the speed-up over one thread.
results_after_run thread_scaling(const bench_inputs& in) {
    std::vector<int> counts;
    for (int n = 1; n < usable_cpus(); n *= 2) counts.push_back(n);
    counts.push_back(usable_cpus());
    const auto name = [](const program_case& p, int n) {
        return "w8/" + std::string(p.name) + "/" + std::to_string(n);
    };
    for (const program_case& p : programs)
        for (const int n : counts) {
            const std::string path = SELFSIM_BIN_DIR "/" + std::string(p.name), answers = p.answers;
            const std::vector<std::string> env = {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=" + std::to_string(n),
                                                  in.png};
            benchmark::RegisterBenchmark(name(p, n).c_str(),
                                         [=](benchmark::State& state) {
                                             for (auto _ : state) {
                                                 const child_run run = run_child(path, answers, env);
                                                 if (run.status != 0) {
                                                     state.SkipWithError("a run ended with a status other than 0");
                                                     break;
                                                 }
                                                 state.SetIterationTime(run.wall_seconds);
                                             }
                                         })
                ->Repetitions(program_repetitions)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    return [=](const median_collector& medians) {
        std::vector<std::vector<std::string>> cells = {{"figure"}};
        for (const int n : counts) cells[0].push_back(std::to_string(n) + (n == 1 ? " thread" : " threads"));
        for (const program_case& p : programs) {
            const double one = medians.median_seconds(name(p, 1));
            cells.push_back({p.label});
            for (const int n : counts) {
                const double seconds = medians.median_seconds(name(p, n));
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
    };
}

// A whole run of gencurve against the plain program's, in one case.
struct against_plain {
    const char* name;
    const char* label;
    std::string answers;
    int width, height;
    const char* file;  // figure.png or figure.svg
    int repetitions;
};

// Workload 9: gencurve against gencurve_peer, a straightforward program that draws the same
// lines (the same SVG bytes) on one thread, with a textbook Bresenham walk, a std::vector
// for the screen and libpng at its defaults. Each iteration runs the two in turns, gencurve
// as a user runs it (on its CPUs); the ratios are the medians of each iteration's ratio.
results_after_run against_plain_program(const bench_inputs& in) {
    const std::string segment_answers = [] {
        std::string a = "1\n9\n9\n";  // 10^9 lines: the segment, a zigzag of 9 points, depth 9
        for (int i = 1; i <= 9; ++i) a += std::to_string(i / 10.0) + (i % 2 ? " 0.1\n" : " -0.1\n");
        return a + "1.0\n";
    }();
    const std::vector<against_plain> cases = {
        {"depth0", "the example at depth 0, PNG", gencurve_answers(0), width, height, "figure.png",
         program_repetitions},
        {"depth8", "the example at depth 8, 262,144 lines, PNG", gencurve_answers(8), width, height, "figure.png",
         program_repetitions},
        {"depth11", "the example at depth 11, 16.8 M lines, PNG", gencurve_answers(11), width, height, "figure.png",
         program_repetitions},
        {"billion", "`1 9 9`: a zigzag of 9 points, 10^9 lines, PNG", segment_answers, width, height, "figure.png",
         slow_repetitions},
        {"svg", "the example at depth 9, 1 M lines, SVG", gencurve_answers(9), width, height, "figure.svg",
         program_repetitions},
        {"big", "the example at depth 8 on 8192 x 8192, PNG", gencurve_answers(8), big, big, "figure.png",
         slow_repetitions},
    };
    for (const against_plain& c : cases) {
        const std::vector<std::string> env = {"SELFSIM_OUTPUT=" + in.ws.file(c.file), size_setting(c.width, c.height)};
        std::vector<std::string> ours = env;
        ours.push_back("SELFSIM_DRIVER=none");
        const std::string answers = c.answers;
        benchmark::RegisterBenchmark(
            ("w9/" + std::string(c.name)).c_str(),
            [=](benchmark::State& state) {
                static bool plain_first = false;
                for (auto _ : state) {
                    const auto [plain, run] = run_in_turns(
                        plain_first, [&] { return run_child(SELFSIM_BENCH_DIR "/gencurve_peer", answers, env); },
                        [&] { return run_child(SELFSIM_BIN_DIR "/gencurve", answers, ours); });
                    if (run.status != 0 || plain.status != 0) {
                        state.SkipWithError("a run ended with a status other than 0");
                        break;
                    }
                    state.SetIterationTime(run.wall_seconds);
                    state.counters["cpu_seconds"] = run.cpu_seconds;
                    state.counters["peak_mib"] = double(run.peak_kib) / 1024;
                    state.counters["plain_wall_seconds"] = plain.wall_seconds;
                    state.counters["plain_cpu_seconds"] = plain.cpu_seconds;
                    state.counters["wall_ratio"] = run.wall_seconds / plain.wall_seconds;
                    state.counters["cpu_ratio"] = run.cpu_seconds / plain.cpu_seconds;
                }
            })
            ->Repetitions(c.repetitions)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return [cases](const median_collector& medians) {
        results r;
        std::vector<std::vector<std::string>> cells = {
            {"run", "selfsim, wall / CPU", "plain, wall / CPU", "ratio of wall times", "ratio of CPU times"}};
        std::string failures, memory;
        for (const against_plain& c : cases) {
            const std::string name = "w9/" + std::string(c.name);
            if (std::isnan(medians.median_seconds(name))) {
                failures += "\n" + std::string(c.label) + " failed: " + medians.error(name) + "\n";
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
            "gencurve as a user runs it (with no screen, on every CPU) against a straightforward program "
            "that draws the same lines, the same SVG bytes, on one thread, with a textbook Bresenham walk, "
            "a `std::vector` for the screen and libpng at its defaults (`bench/gencurve_peer.cpp`), the two "
            "run in turns. A ratio is the median of the runs' ratios, so it need not be the ratio of the "
            "medians beside it.\n\n" +
            markdown_table(cells) + failures + memory +
            "\nWhat bounds them: at depth 0 the start of a process and the program's own start-up; deeper, "
            "the drawing, shared by the drawing threads, and the PNG's rows compressed in bands on every "
            "CPU; the SVG's pieces are formatted on the drawing threads but written to the file in call "
            "order by one thread.\n";
        return r;
    };
}

// Start-up, a part of every whole program's time: the program and its floor at depth 0,
// measured after the run; and what drawing adds in workload 4 beyond their difference.
results_after_run startup(const bench_inputs& in) {
    return [png = in.png](const median_collector& medians) {
        const auto startup_ms = [&](const std::string& path, const std::vector<std::string>& env) {
            std::vector<double> ms;
            for (int i = 0; i < program_repetitions; ++i)
                ms.push_back(run_child(path, gencurve_answers(0), env).cpu_seconds * 1e3);
            std::sort(ms.begin(), ms.end());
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
            const double beyond = medians.median_ratio(name, "floor_seconds", (program_startup - floor_startup) * 1e-3);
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

// The arithmetic without the x87: each program's floor built so (PROGRAM_portable) against
// the default floor, in turns; and how often its double path gave way on the same figures
// (PROGRAM_counted, which prints its counts at exit).
results_after_run without_the_x87(const bench_inputs&) {
    for (const program_case& p : programs) {
        const std::string name = p.name;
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
            const bool read =
                run.status == 0 && std::sscanf(run.err.c_str(), "rounding: %llu evaluations, %llu rechecked, %llu in extended",
                                               &evaluations, &rechecked, &slow) == 3;
            r.failed |= !read;
            const auto share = [&](unsigned long long n) {
                return std::to_string(n) +
                       (evaluations ? format(" (%.2g %%)", 100 * double(n) / double(evaluations)) : "");
            };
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

// The machine the bench runs on, and its load average, which moves every figure.
std::string machine_and_load(const char* when) {
    std::string load = "unknown";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0;
        if (std::fscanf(f, "%lf %lf", &one, &five) == 2) load = format("%.1f over a minute, %.1f over five", one, five);
        std::fclose(f);
    }
    std::string text;
    if (std::string(when) == "at its start") {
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
        text = std::string("The run: ") + day + ", on " + model + ", " + std::to_string(usable_cpus()) +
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
    return text + "The load average " + when + ": " + load + ".\n";
}

// The workloads in the table's order. Each registers its benchmarks, if it has any, and
// gives what makes its rows and notes once they have run; a new workload is one more
// function here.
const std::vector<results_after_run (*)(const bench_inputs&)> workloads = {
    line_drawing,   whole_programs,        without_the_x87, file_writers, window,
    thread_scaling, against_plain_program, startup,         peak_memory,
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
    const std::string machine = machine_and_load("at its start");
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
              format("%d of the window's.\n\n", window_repetitions) + machine;
    bool failed = false;
    for (const results_after_run& finish : after_run) {
        const results r = finish(medians);
        report += "\n" + r.section;
        failed |= r.failed;
    }
    report += "\n" + machine_and_load("at its end");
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
