// What it costs to put the screen on the terminal, beside what it costs to draw it:
// milliseconds an encode, and for the drawing the time of 4096 short lines, the interval
// at which the terminal screen looks at its clock.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/braille_encoder.h"
#include "platform/rasterizer.h"
#include "platform/sixel_encoder.h"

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

template <typename F>
double milliseconds_each(F encode) {
    size_t bytes = 0;
    int runs = 0;
    const auto start = clock_type::now();
    do {
        bytes += encode();
        ++runs;
    } while (clock_type::now() - start < std::chrono::milliseconds(500));
    const std::chrono::duration<double, std::milli> spent = clock_type::now() - start;
    std::printf("  %8.3f ms  %8zu bytes\n", spent.count() / runs, bytes / size_t(runs));
    return spent.count() / runs;
}

void braille(const framebuffer& fb, int columns, int rows) {
    std::printf("braille %dx%d in %dx%d cells:", fb.width, fb.height, columns, rows);
    std::string out;
    milliseconds_each([&] {
        out.clear();
        const dot_grid grid = fit_dots(fb, columns, rows);
        for (int r = 0; r < rows; ++r) append_row(out, grid, r, cell_glyphs::braille);
        return out.size();
    });
}

void sixel(const framebuffer& fb, int factor) {
    std::printf("sixel %dx%d at 1/%d:        ", fb.width, fb.height, factor);
    std::string out;
    milliseconds_each([&] {
        out.clear();
        append_sixel(out, fb, factor);
        return out.size();
    });
}

void drawing(framebuffer fb) {
    std::printf("drawing 4096 lines of 1 to 3 pixels on %dx%d:", fb.width, fb.height);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x(0, fb.width - 1), y(0, fb.height - 1), step(-3, 3);
    milliseconds_each([&] {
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
