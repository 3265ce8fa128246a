// The bench: our rasteriser, whole programs and the file writers against peer line
// drawers, measured in one run; prints one table of medians and ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/medians.h"
#include "bench/peers.h"
#include "bench/segments.h"
#include "bench/textbook_line.h"
#include "platform/png_writer.h"
#include "platform/rasterizer.h"
#include "platform/svg_writer.h"

namespace {

constexpr int repetitions = 5;
constexpr double min_seconds = 0.2;
constexpr uint8_t white = 15;

// The gencurve example: a square of four edges, the generator with one spike.
std::string gencurve_answers(int depth) {
    return "4\n" + std::to_string(depth) + "\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";
}

struct workspace {
    std::string folder;
    workspace() {
        char pattern[] = "/tmp/selfsim-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~workspace() { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return folder + "/" + name; }
};

// The gencurve example's line calls at `depth` on a w x h screen, from the real
// recursion over a recording graphics double.
segment_list gencurve_segments(const workspace& ws, int depth, int w, int h) {
    const std::string path = ws.file("segments");
    const child_run run = run_child(SELFSIM_BENCH_DIR "/gencurve_recorder", gencurve_answers(depth),
                                    {"SELFSIM_OUTPUT=" + path, "SELFSIM_SIZE=" + std::to_string(w) + "x" + std::to_string(h)});
    return run.status == 0 ? read_segments(path) : segment_list{};
}

void draw_ours(framebuffer& fb, const segment_list& segments) {
    for (const segment& s : segments) draw_line(fb, s.x1, s.y1, s.x2, s.y2, white);
}

void draw_textbook(framebuffer& fb, const segment_list& segments) {
    for (const segment& s : segments) textbook_line(fb, s.x1, s.y1, s.x2, s.y2, white);
}

struct pixel_check {
    bool same;             // every segment lit the pixels of the textbook walk, and only those
    size_t pixels;         // pixels lit on the screen, counted segment by segment
    size_t clip_differs;   // pixels where the textbook Cohen-Sutherland line differs from ours
};

// Draws each segment alone, by us and by the textbook walk, and compares the pixels in
// the segment's box on the screen; then the whole drawing, also against the textbook line.
pixel_check check_pixels(int w, int h, const segment_list& segments) {
    framebuffer ours(w, h), walk(w, h);
    pixel_check check{true, 0, 0};
    for (const segment& s : segments) {
        const int x0 = std::max(0, std::min<int>(s.x1, s.x2)), x1 = std::min(w - 1, std::max<int>(s.x1, s.x2));
        const int y0 = std::max(0, std::min<int>(s.y1, s.y2)), y1 = std::min(h - 1, std::max<int>(s.y1, s.y2));
        for (int y = y0; y <= y1; ++y) {
            std::memset(&ours.pixels[size_t(y) * w + x0], 0, size_t(std::max(0, x1 - x0 + 1)));
            std::memset(&walk.pixels[size_t(y) * w + x0], 0, size_t(std::max(0, x1 - x0 + 1)));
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

// A whole program run once an iteration, timed by its own CPU seconds.
void add_program(const std::string& name, const std::string& path, const std::string& input,
                 const std::vector<std::string>& env) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            const child_run run = run_child(path, input, env);
            if (run.status != 0) {
                state.SkipWithError((path + " ended with status " + std::to_string(run.status)).c_str());
                break;
            }
            state.SetIterationTime(run.cpu_seconds);
        }
    })
        ->Repetitions(repetitions)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

template <class draw>
body drawing(int w, int h, const segment_list& segments, draw d) {
    return [=, &segments](benchmark::State& state) {
        framebuffer fb(w, h);
        for (auto _ : state) {
            d(fb, segments);
            benchmark::DoNotOptimize(fb.pixels.data());
            benchmark::ClobberMemory();
        }
    };
}

template <class peer>
body peer_drawing(int w, int h, const segment_list& segments) {
    return [=, &segments](benchmark::State& state) {
        peer p(w, h);
        for (auto _ : state) p.draw(segments);
    };
}

}  // namespace

namespace {

const char* const peer_columns[] = {"textbook", "cairo", "sdl2", "floor"};

// One line of the table: our case and the peers' cases of the same workload.
struct row {
    std::string label, unit;
    double items;  // lines or pixels per iteration; the unit's millions a second
    std::string ours;
    std::vector<std::pair<std::string, std::string>> peers;  // column, benchmark
    // The target: each peer column's least ratio (ours / peer), and a bound on our time.
    std::vector<std::pair<std::string, double>> least_ratio;
    double most_ms = 0;
    double most_ns_per_item_of_floor = 0;
};

std::string format(const char* f, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

void print_table(const median_collector& m, const std::vector<row>& rows, const std::vector<std::string>& notes) {
    std::printf("%-38s %-9s %10s", "case", "unit", "selfsim");
    for (const char* c : peer_columns) std::printf(" %18s", c);
    std::printf("  target\n");
    for (const row& r : rows) {
        const double ours_s = m.median_seconds(r.ours);
        const double ours_rate = r.items / ours_s / 1e6;
        std::printf("%-38s %-9s %10s", r.label.c_str(), r.unit.c_str(),
                    std::isnan(ours_s) ? "failed" : format("%.1f", ours_rate).c_str());
        std::string target;
        bool met = !std::isnan(ours_s);
        for (const char* c : peer_columns) {
            std::string cell;
            for (const auto& [column, name] : r.peers) {
                if (column != c) continue;
                const double s = m.median_seconds(name);
                if (std::isnan(s)) {
                    cell = "failed";
                    continue;
                }
                const double ratio = s / ours_s;
                cell = format(r.items / s / 1e6 < 10 ? "%.2f %6.2fx" : "%.1f %6.2fx", r.items / s / 1e6, ratio);
                for (const auto& [tc, least] : r.least_ratio)
                    if (tc == c) {
                        target += format(" >=%.2fx", least) + " " + c;
                        met &= ratio >= least;
                    }
                if (r.most_ns_per_item_of_floor > 0 && column == "floor") {
                    const double ns = s / r.items * 1e9;
                    target += format(" floor %.1f ns/line <=%.0f", ns, r.most_ns_per_item_of_floor);
                    met &= ns <= r.most_ns_per_item_of_floor;
                }
            }
            std::printf(" %18s", cell.c_str());
        }
        if (r.most_ms > 0) {
            target += format(" %.1f ms <=%.0f ms", ours_s * 1e3, r.most_ms);
            met &= ours_s * 1e3 <= r.most_ms;
        }
        std::printf(" %s%s\n", target.empty() ? "" : (met ? "met:" : "MISSED:"), target.c_str());
        for (const auto& [column, name] : r.peers)
            if (!m.error(name).empty()) std::printf("    %s: %s\n", name.c_str(), m.error(name).c_str());
        if (!m.error(r.ours).empty()) std::printf("    %s: %s\n", r.ours.c_str(), m.error(r.ours).c_str());
    }
    for (const std::string& n : notes) std::printf("%s\n", n.c_str());
}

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

    const workspace ws;
    const int w = 640, h = 480, big = 8192;
    const segment_list w1 = gencurve_segments(ws, 8, w, h);
    const segment_list w2 = random_short_segments(w, h, 3, 1000000, 1);
    const segment_list w3 = random_long_lines(w, h, 10000, 2);
    const segment_list big_figure = gencurve_segments(ws, 8, big, big);
    if (w1.size() != 262144 || big_figure.size() != 262144) {
        std::fprintf(stderr, "bench: the gencurve recorder did not give 262144 lines\n");
        return 1;
    }

    std::vector<std::string> notes;
    size_t w3_pixels = 0;
    bool same = true;
    for (const auto& [name, list] : {std::pair{"1", &w1}, {"2", &w2}, {"3", &w3}}) {
        const pixel_check c = check_pixels(w, h, *list);
        same &= c.same;
        if (list == &w3) w3_pixels = c.pixels;
        notes.push_back(std::string("workload ") + name + ": " +
                        (c.same ? "same pixels as the textbook walk, segment by segment"
                                : "PIXELS DIFFER from the textbook walk") +
                        "; the Cohen-Sutherland textbook line differs in " + std::to_string(c.clip_differs) +
                        " of " + std::to_string(w * h) + " pixels");
    }

    for (const auto& [tag, list] : {std::pair{"w1", &w1}, {"w2", &w2}, {"w3", &w3}}) {
        const std::string t = tag;
        add(t + "/selfsim", drawing(w, h, *list, draw_ours));
        add(t + "/textbook", drawing(w, h, *list, draw_textbook));
        add(t + "/cairo", peer_drawing<cairo_peer>(w, h, *list));
        add(t + "/sdl2", peer_drawing<sdl_peer>(w, h, *list));
    }

    const std::string png = "SELFSIM_OUTPUT=" + ws.file("figure.png");
    add_program("w4/gencurve/program", SELFSIM_BIN_DIR "/gencurve", gencurve_answers(11),
                {"SELFSIM_DRIVER=none", png});
    add_program("w4/gencurve/floor", SELFSIM_BENCH_DIR "/gencurve_floor", gencurve_answers(11), {});

    framebuffer small_fb(w, h), big_fb(big, big);
    draw_ours(small_fb, w1);
    draw_ours(big_fb, big_figure);
    FILE* null = std::fopen("/dev/null", "wb");
    for (const auto& [size, fb, list] : {std::tuple{"640x480", &small_fb, &w1}, {"8192x8192", &big_fb, &big_figure}}) {
        const std::string s = size;
        add("w5/png/" + s + "/selfsim", [fb = fb, null](benchmark::State& state) {
            for (auto _ : state)
                if (!write_png(*fb, null)) state.SkipWithError("write_png failed");
        });
        add("w5/png/" + s + "/cairo", [fb = fb, null](benchmark::State& state) {
            cairo_peer p(fb->width, fb->height);
            p.load(*fb);
            for (auto _ : state)
                if (!p.write_png(null)) state.SkipWithError("cairo_surface_write_to_png_stream failed");
        }, fb == &big_fb ? 3 : repetitions);
        add("w5/svg/" + s + "/selfsim", [fb = fb, list = list, null](benchmark::State& state) {
            for (auto _ : state) {
                svg_writer svg(null, fb->width, fb->height);
                for (const segment& g : *list) svg.segment(g.x1, g.y1, g.x2, g.y2);
                if (!svg.finish()) state.SkipWithError("svg_writer failed");
            }
        });
        add("w5/svg/" + s + "/cairo", [fb = fb, list = list, null](benchmark::State& state) {
            for (auto _ : state)
                if (!cairo_peer::write_svg(*list, fb->width, fb->height, null))
                    state.SkipWithError("cairo's SVG surface failed");
        });
    }

    median_collector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    std::fclose(null);

    const double lines11 = 4.0 * std::pow(4.0, 11);
    const std::vector<std::pair<std::string, double>> line_targets = {{"textbook", 2}, {"cairo", 50}, {"sdl2", 20}};
    std::vector<row> rows = {
        {"1 gencurve depth 8, 262144 lines", "Mlines/s", double(w1.size()), "w1/selfsim",
         {{"textbook", "w1/textbook"}, {"cairo", "w1/cairo"}, {"sdl2", "w1/sdl2"}}, line_targets},
        {"2 random 0-3 px, 1000000 segments", "Mlines/s", double(w2.size()), "w2/selfsim",
         {{"textbook", "w2/textbook"}, {"cairo", "w2/cairo"}, {"sdl2", "w2/sdl2"}}, {{"textbook", 2}}},
        {"3 long random lines, 10000, clipped", "Mpixels/s", double(w3_pixels), "w3/selfsim",
         {{"textbook", "w3/textbook"}, {"cairo", "w3/cairo"}, {"sdl2", "w3/sdl2"}}, {{"textbook", 2.5}}},
        {"4 gencurve depth 11, 16.7 M lines", "Mlines/s", lines11, "w4/gencurve/program",
         {{"floor", "w4/gencurve/floor"}}, {{"floor", 1 / 1.3}}, 0, 15},
    };
    for (const char* size : {"640x480", "8192x8192"}) {
        const double pixels = size[0] == '6' ? double(w) * h : double(big) * big;
        const std::string s = size;
        rows.push_back({"5 PNG " + s, "Mpixels/s", pixels, "w5/png/" + s + "/selfsim",
                        {{"cairo", "w5/png/" + s + "/cairo"}}, {}, size[0] == '6' ? 5.0 : 2000.0});
        rows.push_back({"5 SVG " + s + ", 262144 lines", "Mlines/s", 262144, "w5/svg/" + s + "/selfsim",
                        {{"cairo", "w5/svg/" + s + "/cairo"}}, {}});
    }
    const child_run shallow = run_child(SELFSIM_BIN_DIR "/gencurve", gencurve_answers(5), {"SELFSIM_DRIVER=none", png});
    const child_run deep = run_child(SELFSIM_BIN_DIR "/gencurve", gencurve_answers(11), {"SELFSIM_DRIVER=none", png});
    notes.push_back(format("peak resident size of gencurve: %.1f MiB at depth 5, ", shallow.peak_kib / 1024.0) +
                    format("%.1f MiB at depth 11", deep.peak_kib / 1024.0));

    std::printf("medians of %d repetitions (3 for Cairo's 8192x8192 PNG); peer cells: the peer's rate, then ours / its\n",
                repetitions);
    print_table(medians, rows, notes);
    return same ? 0 : 1;
}
