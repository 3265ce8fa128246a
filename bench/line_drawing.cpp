#include <cstring>
#include <utility>

#include "bench/peers.h"
#include "bench/table.h"
#include "bench/textbook_line.h"
#include "bench/workload.h"
#include "platform/raster/rasterizer.h"

namespace {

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

// Checks each workload's pixels against the textbook walk's: whether any differ (failed),
// a line of the report each (section), and the pixels that workload 3 lights.
results check_workloads(const shared_segments& w1, const shared_segments& w2, const shared_segments& w3,
                        size_t& w3_pixels) {
    results checked;
    for (const auto& [name, list] : {std::pair{"1", w1}, {"2", w2}, {"3", w3}}) {
        const pixel_check c = check_pixels(width, height, *list);
        checked.failed |= !c.same;
        if (list == w3) w3_pixels = c.pixels;
        checked.section += std::string("- workload ") + name + ": " +
                           (c.same ? "the same pixels as the textbook walk, segment by segment"
                                   : "**pixels that differ from the textbook walk**") +
                           "; the textbook line clipped first by Cohen-Sutherland differs in " +
                           std::to_string(c.clip_differs) + " of " + std::to_string(width * height) + " pixels.\n";
    }
    return checked;
}

}  // namespace

// Workloads 1 to 3: line drawing on the screen, ours against the textbook line and the
// peers, after a check that ours lights the textbook walk's pixels.
results_after_run line_drawing(const bench_inputs& in) {
    const shared_segments w1 = in.figure;
    const shared_segments w2 = std::make_shared<segment_list>(random_short_segments(width, height, 3, 1000000, 1));
    const shared_segments w3 = std::make_shared<segment_list>(random_long_lines(width, height, 10000, 2));
    size_t w3_pixels = 0;
    const results checked = check_workloads(w1, w2, w3, w3_pixels);
    for (const auto& [tag, list] : {std::pair{"w1", w1}, {"w2", w2}, {"w3", w3}}) {
        const std::string t = tag;
        add(t + "/selfsim", drawing(width, height, list, draw_ours));
        add(t + "/textbook", drawing(width, height, list, draw_textbook));
        add(t + "/cairo", peer_drawing<cairo_peer>(width, height, list));
        add(t + "/sdl2", peer_drawing<sdl_peer>(width, height, list));
    }
    return [=](const median_collector& medians) {
        results r{"", checked.failed};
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
            checked.section;
        return r;
    };
}
