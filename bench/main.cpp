// The bench: our rasteriser, whole programs and the file writers against peer line
// drawers, measured in one run; prints one table of medians and ratios.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/child_process.h"
#include "bench/medians.h"
#include "bench/peers.h"
#include "bench/segments.h"
#include "bench/table.h"
#include "bench/textbook_line.h"
#include "bench/window_case.h"
#include "platform/files/png_writer.h"
#include "platform/files/svg_writer.h"
#include "platform/raster/rasterizer.h"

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

std::string format_note(const char* f, double a, double b = 0) {
    char text[240];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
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

// What a workload adds once the benchmarks have run: rows of the table, notes under it, and
// whether a check failed, which ends the bench with status 1.
struct results {
    std::vector<table_row> rows;
    std::vector<std::string> notes;
    bool failed = false;
};
using results_after_run = std::function<results(const median_collector&)>;

// Each program at a deep figure, with its lines, answers and the floor's target.
struct program_case {
    const char* name;
    const char* label;
    std::string answers;
    double lines;
    double most_floor_ns;
};

const std::vector<program_case> programs = {
    {"gencurve", "4 gencurve depth 11, 16.8 M lines", gencurve_answers(11), 4 * std::pow(4.0, 11), 15},
    {"sqcurve", "4 sqcurve 12 / 0.4, 4.3 M lines", "12\n0.4\n", 4 * (2 * std::pow(3.0, 12) - 1), 0},
    {"triangle", "4 triangle 13, 2.4 M lines", "13\n", 3 + 3 * (std::pow(3.0, 13) - 1) / 2, 0},
};

// Workloads 1 to 3: line drawing on the screen, ours against the textbook line and the
// peers, after a check that ours lights the textbook walk's pixels.
results_after_run line_drawing(const bench_inputs& in) {
    const shared_segments w1 = in.figure;
    const shared_segments w2 = std::make_shared<segment_list>(random_short_segments(width, height, 3, 1000000, 1));
    const shared_segments w3 = std::make_shared<segment_list>(random_long_lines(width, height, 10000, 2));
    results checked;
    size_t w3_pixels = 0;
    for (const auto& [name, list] : {std::pair{"1", w1}, {"2", w2}, {"3", w3}}) {
        const pixel_check c = check_pixels(width, height, *list);
        checked.failed |= !c.same;
        if (list == w3) w3_pixels = c.pixels;
        checked.notes.push_back(
            std::string("workload ") + name + ": " +
            (c.same ? "same pixels as the textbook walk, segment by segment" : "PIXELS DIFFER from the textbook walk") +
            "; the textbook line clipped by Cohen-Sutherland differs in " + std::to_string(c.clip_differs) + " of " +
            std::to_string(width * height) + " pixels");
    }
    for (const auto& [tag, list] : {std::pair{"w1", w1}, {"w2", w2}, {"w3", w3}}) {
        const std::string t = tag;
        add(t + "/selfsim", drawing(width, height, list, draw_ours));
        add(t + "/textbook", drawing(width, height, list, draw_textbook));
        add(t + "/cairo", peer_drawing<cairo_peer>(width, height, list));
        add(t + "/sdl2", peer_drawing<sdl_peer>(width, height, list));
    }
    return [=](const median_collector&) {
        results r = checked;
        r.rows = {
            {"1 gencurve depth 8, 262144 lines",
             "Mlines/s",
             double(w1->size()),
             "w1/selfsim",
             {{"textbook", "w1/textbook", 2}, {"cairo", "w1/cairo", 50}, {"sdl2", "w1/sdl2", 20}}},
            {"2 random 0-3 px, 1000000 segments",
             "Mlines/s",
             double(w2->size()),
             "w2/selfsim",
             {{"textbook", "w2/textbook", 2}, {"cairo", "w2/cairo"}, {"sdl2", "w2/sdl2"}}},
            {"3 long random lines, 10000, clipped",
             "Mpixels/s",
             double(w3_pixels),
             "w3/selfsim",
             {{"textbook", "w3/textbook", 2.5}, {"cairo", "w3/cairo"}, {"sdl2", "w3/sdl2"}}},
        };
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
    return [](const median_collector&) {
        results r;
        for (const program_case& p : programs) {
            const std::string name = p.name;
            r.rows.push_back({p.label,
                              "Mlines/s",
                              p.lines,
                              "w4/" + name,
                              {{"floor", "w4/" + name, 0, "floor_seconds"}},
                              0,
                              0.30,
                              p.most_floor_ns});
        }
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
    return [null](const median_collector&) {
        std::fclose(null);
        results r;
        for (const char* size : {"640x480", "8192x8192"}) {
            const std::string s = size;
            const bool small = s == "640x480";
            r.rows.push_back({"5 PNG " + s,
                              "Mpixels/s",
                              small ? double(width) * height : double(big) * big,
                              "w5/png/" + s + "/selfsim",
                              {{"cairo", "w5/png/" + s + "/cairo"}},
                              small ? 5.0 : 2000.0});
            r.rows.push_back({"5 SVG " + s + ", 262144 lines",
                              "Mlines/s",
                              262144,
                              "w5/svg/" + s + "/selfsim",
                              {{"cairo", "w5/svg/" + s + "/cairo"}}});
        }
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
        r.rows.push_back({"6 window, gencurve 6-gon depth 12",
                          "Mlines/s",
                          6 * std::pow(4.0, 12),
                          "w6/gencurve",
                          {{"none", "w6/gencurve", 0, "floor_seconds"}},
                          0,
                          0.05,
                          0,
                          150});
        if (!std::isnan(medians.median_seconds("w6/gencurve"))) {
            char note[240];
            std::snprintf(
                note, sizeof note,
                "6 window: the window showed %.0f ms after the answers; its run took %.2f s of CPU in all threads "
                "(the window's and its renderer's too), %.2f s in the drawing thread, the run with no screen %.2f s",
                medians.median_counter("w6/gencurve", "window_seconds") * 1e3,
                medians.median_counter("w6/gencurve", "all_threads_seconds"), medians.median_seconds("w6/gencurve"),
                medians.median_counter("w6/gencurve", "floor_seconds"));
            r.notes.push_back(note);
        }
        return r;
    };
}

// The CPUs this process may use.
int usable_cpus() {
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 1;
}

// Workload 8: each whole program of workload 4 on 1, 2, 4, ... threads and on every CPU,
// timed from its start to its end; the speed-up over one thread, against the least aimed for
// on 2 threads and on 15 or more.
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
        results r;
        for (const program_case& p : programs) {
            const double one = medians.median_seconds(name(p, 1));
            std::string note = std::string("8 threads, ") + p.label + ", PNG, wall time:";
            for (const int n : counts) {
                const double seconds = medians.median_seconds(name(p, n)), speed_up = one / seconds;
                note += format_note(n == 1 ? " %.0f ms" : ", %.0f ms", seconds * 1e3) + " on " + std::to_string(n) +
                        (n == 1 ? "" : format_note(" (%.1fx", speed_up));
                const double least = n == 2 ? 1.7 : n >= 15 && n == counts.back() ? (&p == &programs[0] ? 6 : 5) : 0;
                if (least > 0) note += format_note(speed_up >= least ? ", met >= %.1fx" : ", MISSED >= %.1fx", least);
                if (n > 1) note += ")";
            }
            r.notes.push_back(note);
        }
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
    bool by_cpu;  // the target on CPU time, else on wall time
    double most_ratio;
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
        {"depth0", "gencurve depth 0, PNG", gencurve_answers(0), width, height, "figure.png", true, 1.5,
         program_repetitions},
        {"depth8", "gencurve depth 8, PNG", gencurve_answers(8), width, height, "figure.png", true, 0.7,
         program_repetitions},
        {"depth11", "gencurve depth 11, PNG", gencurve_answers(11), width, height, "figure.png", false, 0.12,
         program_repetitions},
        {"billion", "gencurve 1 9 9, 10^9 lines, PNG", segment_answers, width, height, "figure.png", false, 0.1,
         slow_repetitions},
        {"svg", "gencurve depth 9, 1 M lines, SVG", gencurve_answers(9), width, height, "figure.svg", false, 0.3,
         program_repetitions},
        {"big", "gencurve depth 8, PNG 8192x8192", gencurve_answers(8), big, big, "figure.png", false, 0.12,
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
        for (const against_plain& c : cases) {
            const std::string name = "w9/" + std::string(c.name);
            if (std::isnan(medians.median_seconds(name))) {
                r.notes.push_back("9 against the plain program, " + std::string(c.label) + ": " + medians.error(name));
                r.failed = true;
                continue;
            }
            const double wall = medians.median_counter(name, "wall_ratio"),
                         cpu = medians.median_counter(name, "cpu_ratio"), ratio = c.by_cpu ? cpu : wall;
            char note[400];
            std::snprintf(note, sizeof note,
                          "9 against the plain program, %s: %.1f ms wall, %.1f ms CPU; the plain one %.1f ms wall, "
                          "%.1f ms CPU; ours / its: wall %.3f, CPU %.3f (target %s at most %.2f: %s)",
                          c.label, medians.median_seconds(name) * 1e3,
                          medians.median_counter(name, "cpu_seconds") * 1e3,
                          medians.median_counter(name, "plain_wall_seconds") * 1e3,
                          medians.median_counter(name, "plain_cpu_seconds") * 1e3, wall, cpu, c.by_cpu ? "CPU" : "wall",
                          c.most_ratio, ratio <= c.most_ratio ? "met" : "MISSED");
            std::string text = note;
            if (c.width == big) {
                const double beyond = medians.median_counter(name, "peak_mib") - double(big) * big / (1024.0 * 1024.0);
                text += format_note("; peak memory %.1f MiB beyond the framebuffer (target at most 12: ", beyond) +
                        (beyond <= 12 ? "met)" : "MISSED)");
            }
            r.notes.push_back(text);
        }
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
        std::string note = format_note(
            "start-up: gencurve at depth 0 takes %.1f ms of CPU, its floor %.1f ms; beyond that difference, drawing "
            "adds",
            program_startup, floor_startup);
        for (const program_case& p : programs) {
            const std::string name = "w4/" + std::string(p.name);
            const double beyond = medians.median_ratio(name, "floor_seconds", (program_startup - floor_startup) * 1e-3);
            note +=
                format_note(&p == &programs.front() ? " %+.0f%% to " : ", %+.0f%% to ", (beyond - 1) * 100) + p.name;
        }
        results r;
        r.notes.push_back(note);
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
        // The framebuffer's pages untouched by the figure are never resident.
        const bool memory_met = std::abs(deep - shallow) <= 1 && deep_big - big_fb_mib <= 12;
        char note[240];
        std::snprintf(note, sizeof note,
                      "peak resident size of gencurve: %.1f MiB at depth 5, %.1f MiB at depth 11, %.1f MiB at depth 11 "
                      "on 8192x8192; beyond the framebuffer %.1f and %.1f MiB (code and shared libraries): %s",
                      shallow, deep, deep_big, deep - small_fb_mib, deep_big - big_fb_mib,
                      memory_met ? "met" : "MISSED");
        results r;
        r.notes.push_back(note);
        return r;
    };
}

// The arithmetic without the x87: each program's floor built so (PROGRAM_portable) against
// the default floor, in turns; and how often its double path gave way on the same figures
// (PROGRAM_counted, which prints its counts at exit).
results_after_run without_the_x87(const bench_inputs& in) {
    for (const program_case& p : programs) {
        const std::string name = p.name;
        add_program("w7/" + name, SELFSIM_BENCH_DIR "/" + name + "_portable", SELFSIM_BENCH_DIR "/" + name + "_floor",
                    p.answers, {});
    }
    return [ws = &in.ws](const median_collector& medians) {
        results r;
        for (const program_case& p : programs) {
            const std::string name = p.name, answers = ws->file("answers"), report = ws->file("rounding");
            const double ratio = medians.median_ratio("w7/" + name, "floor_seconds");
            if (FILE* out = std::fopen(answers.c_str(), "w")) {
                std::fputs(p.answers.c_str(), out);
                std::fclose(out);
            }
            const std::string command =
                std::string(SELFSIM_BENCH_DIR "/") + name + "_counted < " + answers + " > /dev/null 2> " + report;
            unsigned long long evaluations = 0, rechecked = 0, slow = 0;
            FILE* counts = std::system(command.c_str()) == 0 ? std::fopen(report.c_str(), "r") : nullptr;
            const bool read =
                counts && std::fscanf(counts, "rounding: %llu evaluations, %llu rechecked, %llu in extended",
                                      &evaluations, &rechecked, &slow) == 3;
            if (counts) std::fclose(counts);
            const bool rare = read && (slow == 0 || double(slow) < 1e-4 * double(evaluations));
            char note[400];
            std::snprintf(note, sizeof note,
                          "without the x87, %s: the floor %.3f s, %.2fx the default's %.3f s (target at most 1.2x: "
                          "%s); %llu checked evaluations, %llu rechecked for exactness, %llu in the software type "
                          "(%.2g; target below 1e-4: %s)",
                          p.name, medians.median_seconds("w7/" + name), ratio,
                          medians.median_counter("w7/" + name, "floor_seconds"), ratio <= 1.2 ? "met" : "MISSED",
                          evaluations, rechecked, slow, evaluations ? double(slow) / double(evaluations) : 0.0,
                          rare ? "met" : "MISSED");
            r.notes.push_back(note);
            r.failed |= !read;
        }
        return r;
    };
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

    std::vector<results_after_run> after_run;
    for (const auto& workload : workloads) after_run.push_back(workload(in));
    median_collector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    results all;
    for (const results_after_run& finish : after_run) {
        const results r = finish(medians);
        all.rows.insert(all.rows.end(), r.rows.begin(), r.rows.end());
        all.notes.insert(all.notes.end(), r.notes.begin(), r.notes.end());
        all.failed |= r.failed;
    }

    std::printf(
        "medians of %d repetitions (%d for whole programs, %d for Cairo at 8192x8192, %d for the window), all in one "
        "shuffled run;\na peer's cell: its rate, then ours / its; the floor's and none's: its rate, then the time "
        "that drawing, or the window, adds\n",
        repetitions, program_repetitions, slow_repetitions, window_repetitions);
    print_table(medians, all.rows);
    for (const std::string& n : all.notes) std::printf("%s\n", n.c_str());
    return all.failed ? 1 : 0;
}
