/*
 * Times the PNG and SVG writers against Cairo's on a small and a big screen, discarding the bytes
 * in /dev/null. The first half draws both framebuffers and registers the cases; the function it
 * returns runs after the benchmarks, closes the stream they share and builds the table. Both
 * halves spell the case names separately, so a name changed in one must change in the other.
 */
#include <cstdio>
#include <tuple>

#include "bench/peers.h"
#include "bench/table.h"
#include "bench/workload.h"
#include "platform/files/png_writer.h"
#include "platform/files/svg_writer.h"

namespace {

// Our PNG and SVG writers and Cairo's on one screen's framebuffer and its segments, into
// `null`; the peers `peer_reps` times.
void add_writers(const std::string& s, std::shared_ptr<const framebuffer> fb, shared_segments list, int peer_reps,
                 FILE* null) {
    add("w5/png/" + s + "/selfsim", [fb, null](benchmark::State& state) {
        for (auto _ : state)
            if (const refusal refused = write_png(*fb, null, 1, "/dev/null"); !refused.empty())
                state.SkipWithError(refused.c_str());
    });
    // The surface is made and loaded before the loop, so only the PNG's writing is timed.
    add(
        "w5/png/" + s + "/cairo",
        [fb, null](benchmark::State& state) {
            cairo_peer p(fb->width, fb->height);
            p.load(*fb);
            for (auto _ : state)
                if (!p.write_png(null)) state.SkipWithError("cairo_surface_write_to_png_stream failed");
        },
        peer_reps);
    add("w5/svg/" + s + "/selfsim", [fb, list, null](benchmark::State& state) {
        // A new writer each iteration, so head, paths and ending are all in the time. Failure is
        // read from the stream's error flag after `finish`.
        for (auto _ : state) {
            svg_writer svg(null, fb->width, fb->height);
            for (const segment& g : *list) svg.segment(g.x1, g.y1, g.x2, g.y2);
            svg.finish();
            if (std::ferror(null)) state.SkipWithError("svg_writer failed");
        }
    });
    add(
        "w5/svg/" + s + "/cairo",
        [fb, list, null](benchmark::State& state) {
            for (auto _ : state)
                if (!cairo_peer::write_svg(*list, fb->width, fb->height, null))
                    state.SkipWithError("cairo's SVG surface failed");
        },
        peer_reps);
}

}  // namespace

// Workload 5: the PNG and SVG writers against Cairo's, on the depth 8 figure on both screens.
results_after_run file_writers(const bench_inputs& in) {
    // Shared pointers, because the registered cases run after this function has returned.
    const auto small_fb = std::make_shared<framebuffer>(width, height);
    const auto big_fb = std::make_shared<framebuffer>(big, big);
    draw_ours(*small_fb, *in.figure);
    draw_ours(*big_fb, *in.big_figure);
    FILE* null = std::fopen("/dev/null", "wb");
    // Comparing the pointers picks the big screen, where Cairo's cases take `slow_repetitions`;
    // ours keep the default of `add` on both.
    for (const auto& [size, fb, list] :
         {std::tuple{"640x480", small_fb, in.figure}, {"8192x8192", big_fb, in.big_figure}})
        add_writers(size, fb, list, fb == big_fb ? slow_repetitions : repetitions, null);
    return [null](const median_collector& medians) {
        // Closed only here, since every case writes to it while the benchmarks run; so this
        // function may be called once only.
        std::fclose(null);
        std::vector<table_row> rows;
        for (const char* size : {"640x480", "8192x8192"}) {
            const std::string s = size;
            const bool small = s == "640x480";
            // The work in one iteration, for the rate: 640 x 480 is 307,200 pixels, 8192 x 8192 is
            // 67,108,864.
            rows.push_back({"PNG, " + s,
                            "Mpixels/s",
                            small ? double(width) * height : double(big) * big,
                            "w5/png/" + s + "/selfsim",
                            {{"cairo", "w5/png/" + s + "/cairo"}}});
            // `main` stops the bench unless both figures hold exactly this many segments, so the
            // constant fits both screens.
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
