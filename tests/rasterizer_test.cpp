#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "platform/rasterizer.h"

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
    draw_line(fb, x1, y1, x2, y2, 15);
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

}  // namespace
