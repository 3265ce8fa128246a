#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "platform/raster/rasterizer.h"

namespace {

using pixel_set = std::set<std::pair<int, int>>;

// The textbook walk, unclipped, kept to what lies on a w x h screen.
pixel_set reference(int w, int h, int x1, int y1, int x2, int y2) {
    pixel_set lit;
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    for (int err = dx + dy;;) {
        if (x1 >= 0 && x1 < w && y1 >= 0 && y1 < h) lit.insert({x1, y1});
        if (x1 == x2 && y1 == y2) return lit;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

pixel_set drawn(int w, int h, int x1, int y1, int x2, int y2) {
    framebuffer fb(w, h);
    // A guard row past the last one, where a clip that keeps one step too many writes.
    fb.pixels.resize(size_t(w) * size_t(h + 1), 0);
    draw_line(fb, x1, y1, x2, y2, 15);
    for (int x = 0; x < w; ++x) EXPECT_EQ(fb.pixels[size_t(h) * size_t(w) + size_t(x)], 0) << "below the screen";
    pixel_set lit;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (fb.at(x, y) == 15) lit.insert({x, y});
            else EXPECT_EQ(fb.at(x, y), 0);
        }
    return lit;
}

// 13 x 7: small, odd and not square, so a swapped axis or an off-by-one edge shows.
TEST(draw_line, lights_the_walks_pixels_on_a_small_screen) {
    const struct { const char* name; int x1, y1, x2, y2; } cases[] = {
        {"zero_length", 4, 3, 4, 3},         {"horizontal", 1, 2, 11, 2},      {"vertical_up", 5, 6, 5, 0},
        {"diagonal", 0, 0, 6, 6},            {"shallow", 0, 1, 12, 4},          {"steep_backward", 9, 6, 7, 0},
        {"corner_pixels", 12, 6, 12, 6},     {"off_left", -5, 3, -1, 3},       {"off_corner", 13, 7, 20, 20},
        {"enters_and_leaves", -10, -3, 25, 9}, {"clipped_end", 6, 3, 40, 5},   {"zero_length_off", -1, -1, -1, -1},
        {"extreme", -32768, -32768, 32767, 32767}, {"extreme_steep", 3, -32768, 8, 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawn(13, 7, c.x1, c.y1, c.x2, c.y2), reference(13, 7, c.x1, c.y1, c.x2, c.y2)) << c.name;
}

TEST(draw_line, random_segments_match_the_walk) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-30, 40);
    for (int i = 0; i < 2000; ++i) {
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
        ASSERT_EQ(drawn(13, 7, x1, y1, x2, y2), reference(13, 7, x1, y1, x2, y2))
            << x1 << ',' << y1 << " - " << x2 << ',' << y2;
    }
}

// Long lines are clipped by arithmetic and long runs drawn as several walks side by side:
// lines far beyond the screen, lines just crossing a corner, and runs of every length on
// screens of odd sizes must still light exactly the walk's pixels.
TEST(draw_line, long_lines_match_the_walk) {
    const struct {
        int w, h, lo, hi;
    } cases[] = {
        {13, 7, -32768, 32767}, {97, 61, -32768, 32767}, {97, 61, -200, 300},
        {300, 200, 0, 299},     {300, 200, -40, 340},    {2, 2, -70, 70},
    };
    std::mt19937 random(6789);
    for (const auto& c : cases) {
        std::uniform_int_distribution<int> coordinate(c.lo, c.hi);
        for (int i = 0; i < 300; ++i) {
            const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random),
                      y2 = coordinate(random);
            ASSERT_EQ(drawn(c.w, c.h, x1, y1, x2, y2), reference(c.w, c.h, x1, y1, x2, y2))
                << c.w << 'x' << c.h << ": " << x1 << ',' << y1 << " - " << x2 << ',' << y2;
        }
    }
}

// Where a line meets an edge of the screen half-way between two pixels, the clip must keep
// the walk's choice: slopes 1/2, 1/4 and 1/6 put the line on a tie at every other step,
// and a minor length of 1 to 3 over a long major one puts ties at the few places where the
// minor coordinate moves. Both the flat and the steep form, in every direction.
TEST(draw_line, ties_at_the_screen_edges_match_the_walk) {
    std::mt19937 random(24680);
    std::uniform_int_distribution<int> start(-30, 40), sign(0, 1), longer(12, 60);
    const auto check = [&](int major, int minor, bool steep) {
        const int x1 = start(random), y1 = start(random), sx = sign(random) ? 1 : -1, sy = sign(random) ? 1 : -1;
        const int x2 = x1 + sx * (steep ? minor : major), y2 = y1 + sy * (steep ? major : minor);
        ASSERT_EQ(drawn(13, 7, x1, y1, x2, y2), reference(13, 7, x1, y1, x2, y2))
            << x1 << ',' << y1 << " - " << x2 << ',' << y2;
    };
    for (int i = 0; i < 400; ++i)
        for (const bool steep : {false, true}) {
            for (const int ratio : {2, 4, 6}) check(ratio * (6 + i % 20), 6 + i % 20, steep);
            for (const int minor : {1, 2, 3}) check(longer(random), minor, steep);
        }
}

}  // namespace
