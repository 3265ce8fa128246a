// What it costs to put the screen on the terminal, beside what it costs to draw it:
// milliseconds an encode, and for the drawing the time of 4096 short lines, the interval
// at which the terminal screen looks at its clock.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/display/braille_encoder.h"
#include "platform/raster/rasterizer.h"
#include "platform/display/sixel_encoder.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A figure of many short lines in random places, as a deep curve draws.
framebuffer figure(int width, int height) {
    framebuffer fb(width, height);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1), step(-3, 3);
    for (int i = 0; i < 200000; ++i) {
        const int x1 = x(random), y1 = y(random);
        draw_line(fb, x1, y1, x1 + step(random), y1 + step(random), 15);
    }
    return fb;
}

// Runs `work` for half a second; prints its time a run and the bytes it made a run.
template <typename F>
void report(const std::string& label, F work) {
    size_t bytes = 0;
    int runs = 0;
    const auto start = clock_type::now();
    do {
        bytes += work();
        ++runs;
    } while (clock_type::now() - start < std::chrono::milliseconds(500));
    const std::chrono::duration<double, std::milli> spent = clock_type::now() - start;
    std::printf("%-50s %8.3f ms", label.c_str(), spent.count() / runs);
    if (bytes) std::printf(" %8zu bytes", bytes / size_t(runs));
    std::printf("\n");
}

std::string size_of(const framebuffer& fb) { return std::to_string(fb.width) + "x" + std::to_string(fb.height); }

void braille(const framebuffer& fb, int columns, int rows) {
    std::string out;
    report("braille " + size_of(fb) + " in " + std::to_string(columns) + "x" + std::to_string(rows) + " cells", [&] {
        out.clear();
        const dot_grid grid = fit_dots(fb, columns, rows);
        for (int r = 0; r < grid.rows; ++r) append_row(out, grid, r, cell_glyphs::braille);
        return out.size();
    });
}

void sixel(const framebuffer& fb, int factor) {
    std::string out;
    report("sixel " + size_of(fb) + " at 1/" + std::to_string(factor), [&] {
        out.clear();
        append_sixel(out, fb, factor);
        return out.size();
    });
}

void drawing(framebuffer fb) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x(0, fb.width - 1), y(0, fb.height - 1), step(-3, 3);
    report("drawing 4096 lines of 1 to 3 pixels on " + size_of(fb), [&] {
        for (int i = 0; i < 4096; ++i) {
            const int x1 = x(random), y1 = y(random);
            draw_line(fb, x1, y1, x1 + step(random), y1 + step(random), 15);
        }
        return size_t(0);
    });
}

}  // namespace

int main() {
    const framebuffer small = figure(640, 480), large = figure(1920, 1080);
    braille(small, 120, 40);
    braille(large, 120, 40);
    braille(large, 240, 67);
    sixel(small, 1);
    sixel(large, 1);
    sixel(large, 2);
    drawing(small);
    drawing(large);
}
