#include <gtest/gtest.h>

#include <vector>

#include "screen/world.h"
#include "testing/graphics_double.h"
#include "triangle/triangle_level.h"

namespace {

struct corners {
    int x1, y1, x2, y2, x3, y3;
    bool operator==(const corners&) const = default;
};

// The triangles drawn, each as a pen move to its first corner and three lines closing it.
std::vector<corners> triangles_drawn() {
    std::vector<corners> triangles;
    const std::vector<graphics_call> lines = lines_drawn();
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        const graphics_call &a = lines[i], &b = lines[i + 1], &c = lines[i + 2];
        EXPECT_TRUE(a.x2 == b.x1 && a.y2 == b.y1 && b.x2 == c.x1 && b.y2 == c.y1) << "triangle " << i / 3;
        EXPECT_TRUE(c.x2 == a.x1 && c.y2 == a.y1) << "triangle " << i / 3 << " is not closed";
        triangles.push_back({a.x1, a.y1, b.x1, b.y1, c.x1, c.y1});
    }
    return triangles;
}

TEST(triangle_level, depth_n_draws_3_to_the_n_minus_1_over_2_triangles) {
    const struct { int16_t depth; size_t triangles; } cases[] = {
        {-32768, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 4}, {3, 13}, {4, 40}, {7, 1093},
    };
    for (const auto& c : cases) {
        fake_mode(640, 480);
        open_graphics();
        draw_triangle_level(0, 0, world_width, 0, 0, world_height, c.depth);
        draw_pen_run();
        EXPECT_EQ(lines_drawn().size(), 3 * c.triangles) << "depth " << c.depth;
        EXPECT_EQ(graphics_calls.size(), 4 * c.triangles) << "a move and three lines each";
        EXPECT_EQ(triangles_drawn().size(), c.triangles);
    }
}

// On an 11 x 11 screen pixels are world units (y flipped). The triangle (0, 0), (8, 0),
// (0, 4) is asymmetric, so swapped corners or axes move some midpoint.
TEST(triangle_level, each_corner_triangle_starts_at_its_corner_then_toward_the_next) {
    fake_mode(11, 11);
    open_graphics();
    draw_triangle_level(0, 0, 8, 0, 0, 4, 2);
    draw_pen_run();
    const std::vector<corners> expected = {
        {4, 8, 0, 8, 4, 10},   // M1 (4, 2), M2 (0, 2), M3 (4, 0)
        {2, 9, 0, 9, 2, 10},   // in (P1, M3, M2): (2, 1), (0, 1), (2, 0)
        {4, 9, 6, 10, 6, 9},   // in (P2, M1, M3): (4, 1), (6, 0), (6, 1)
        {2, 8, 2, 7, 0, 7},    // in (P3, M2, M1): (2, 2), (2, 3), (0, 3)
    };
    EXPECT_EQ(triangles_drawn(), expected);
}

}  // namespace
