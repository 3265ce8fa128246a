#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "screen/world.h"
#include "sqcurve/square_curve.h"
#include "sqcurve/square_figure.h"
#include "testing/graphics_double.h"

namespace {

using lines = std::vector<graphics_call>;

void open_mode(int16_t width, int16_t height) {
    fake_mode(width, height);
    open_graphics();
}

void use_ratio(float q) {
    shrink_ratio = q;
    set_end_fraction();
}

// Every line starts where the one before ended, the first at the pen move.
bool unbroken_from_the_move(const std::vector<graphics_call>& calls) {
    int x = calls.at(0).x1, y = calls.at(0).y1;
    for (const graphics_call& c : calls) {
        if (c.kind != 'L') continue;
        if (c.x1 != x || c.y1 != y) return false;
        x = c.x2, y = c.y2;
    }
    return true;
}

TEST(square_curve, an_edge_is_one_unbroken_line_of_two_plus_three_times_the_level_below) {
    const size_t per_edge[] = {1, 5, 17, 53, 161, 485};
    for (int16_t depth = 0; depth <= 5; ++depth) {
        open_mode(640, 480);
        use_ratio(0.4f);
        world_moveto(1.3f, 2.1f);
        draw_square_curve(1.3f, 2.1f, 8.6f, 3.7f, depth);
        draw_pen_run();
        const lines drawn = lines_drawn();
        ASSERT_EQ(drawn.size(), per_edge[depth]) << "depth " << depth;
        EXPECT_TRUE(unbroken_from_the_move(graphics_calls)) << "depth " << depth;
        EXPECT_EQ(drawn.back().x2, world_to_screen_x(8.6f));
        EXPECT_EQ(drawn.back().y2, world_to_screen_y(3.7f));
    }
}

// On a 1001 x 1001 screen one world unit is 100 pixels. With q = 1/3 the end pieces and
// the three sides of the bump are each 2 units, a third of the edge, and the bump stands
// to the right of travel: below +x, right of +y, above -x, left of -y.
TEST(square_curve, bump_stands_right_of_travel_a_third_of_the_edge_wide) {
    const struct { const char* name; float x1, y1, x2, y2; lines expected; } cases[] = {
        {"plus_x", 2, 5, 8, 5,
         {{'L', 200, 500, 400, 500}, {'L', 400, 500, 400, 700}, {'L', 400, 700, 600, 700},
          {'L', 600, 700, 600, 500}, {'L', 600, 500, 800, 500}}},
        {"plus_y", 5, 2, 5, 8,
         {{'L', 500, 800, 500, 600}, {'L', 500, 600, 700, 600}, {'L', 700, 600, 700, 400},
          {'L', 700, 400, 500, 400}, {'L', 500, 400, 500, 200}}},
        {"minus_x", 8, 5, 2, 5,
         {{'L', 800, 500, 600, 500}, {'L', 600, 500, 600, 300}, {'L', 600, 300, 400, 300},
          {'L', 400, 300, 400, 500}, {'L', 400, 500, 200, 500}}},
        {"minus_y", 5, 8, 5, 2,
         {{'L', 500, 200, 500, 400}, {'L', 500, 400, 300, 400}, {'L', 300, 400, 300, 600},
          {'L', 300, 600, 500, 600}, {'L', 500, 600, 500, 800}}},
    };
    for (const auto& c : cases) {
        open_mode(1001, 1001);
        use_ratio(1.0f / 3);
        world_moveto(c.x1, c.y1);
        draw_square_curve(c.x1, c.y1, c.x2, c.y2, 1);
        draw_pen_run();
        EXPECT_EQ(lines_drawn(), c.expected) << c.name;
    }
}

// q = 0: the middle part has no length, so the edge is two straight halves and the bump
// between them spans no more than a pixel.
TEST(square_curve, without_a_middle_part_the_bump_collapses_within_a_pixel) {
    open_mode(640, 480);
    use_ratio(0.0f);
    ASSERT_EQ(end_fraction, 0.5f);
    world_moveto(1.3f, 2.1f);
    draw_square_curve(1.3f, 2.1f, 8.6f, 3.7f, 1);
    draw_pen_run();
    const lines drawn = lines_drawn();
    ASSERT_EQ(drawn.size(), 5u);
    const int mid_x = (world_to_screen_x(1.3f) + world_to_screen_x(8.6f)) / 2;
    EXPECT_NEAR(drawn[0].x2, mid_x, 1);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_LE(std::abs(drawn[i].x2 - drawn[i].x1), 1) << i;
        EXPECT_LE(std::abs(drawn[i].y2 - drawn[i].y1), 1) << i;
    }
}

// Evaluated in float, the bump's far corner D rounds to (331, 252).
TEST(square_curve, arithmetic_is_extended_precision) {
    open_mode(640, 480);
    use_ratio(0.033f);
    world_moveto(1.3f, 2.2f);
    draw_square_curve(1.3f, 2.2f, 8.6f, 5.3f, 1);
    draw_pen_run();
    const int x1 = world_to_screen_x(1.3f), y1 = world_to_screen_y(2.2f);
    const int x2 = world_to_screen_x(8.6f), y2 = world_to_screen_y(5.3f);
    EXPECT_EQ(lines_drawn(), (lines{{'L', x1, y1, 309, 243}, {'L', 309, 243, 315, 258}, {'L', 315, 258, 331, 251},
                                    {'L', 331, 251, 324, 236}, {'L', 324, 236, x2, y2}}));
}

float world_y_of_row(int row) { return float(max_y - row) / scale_y; }

// The example on 640 x 480: depth 5 and q 0.4 fill the window from about 0.33 to 7.17 in
// y; at depth 1 the bumps, longer than the square's side, reach beyond the window.
TEST(square_figure, fits_the_vga_window_from_depth_two_on) {
    const struct { int16_t depth; float lowest, highest; bool inside; } cases[] = {
        {1, -0.63f, 8.13f, false}, {2, 0.06f, 7.43f, true}, {3, 0.25f, 7.25f, true}, {5, 0.33f, 7.17f, true},
    };
    for (const auto& c : cases) {
        open_mode(640, 480);
        use_ratio(0.4f);
        draw_square_figure(fitted_half(shrink_power(c.depth)), c.depth);
        draw_pen_run();
        const lines drawn = lines_drawn();
        ASSERT_EQ(drawn.size(), 4 * (2 * size_t(std::pow(3, c.depth)) - 1)) << "depth " << c.depth;
        EXPECT_TRUE(unbroken_from_the_move(graphics_calls));
        EXPECT_EQ(drawn.back().x2, graphics_calls[0].x1) << "closed";
        EXPECT_EQ(drawn.back().y2, graphics_calls[0].y1) << "closed";
        int top = max_y, bottom = 0, left = max_x, right = 0;
        for (const graphics_call& l : drawn) {
            top = std::min({top, l.y1, l.y2}), bottom = std::max({bottom, l.y1, l.y2});
            left = std::min({left, l.x1, l.x2}), right = std::max({right, l.x1, l.x2});
        }
        EXPECT_NEAR(world_y_of_row(bottom), c.lowest, 0.02) << "depth " << c.depth;
        EXPECT_NEAR(world_y_of_row(top), c.highest, 0.02) << "depth " << c.depth;
        EXPECT_EQ(top >= 0 && bottom <= max_y && left >= 0 && right <= max_x, c.inside) << "depth " << c.depth;
    }
}

TEST(square_figure, example_fitting_on_vga) {
    open_mode(640, 480);
    use_ratio(0.4f);
    const float power = shrink_power(5);
    EXPECT_NEAR(power, 0.01024, 1e-9);
    EXPECT_FLOAT_EQ(end_fraction, 0.3f);
    const float half = fitted_half(power);
    EXPECT_NEAR(half, 1.4754, 1e-4);
    EXPECT_NEAR(half * 1.4, 2.0655, 1e-4);  // the side
    EXPECT_EQ(graphics_calls.size(), 0u);
    draw_square_figure(half, 5);
    draw_pen_run();
    // the pen starts at the base square's bottom-left corner around the centre (5, 3.748)
    EXPECT_EQ(graphics_calls[0], (graphics_call{'M', world_to_screen_x(5 - 1.4754f), world_to_screen_y(3.748f - 1.4754f), 0, 0}));
}

// Evaluated in float, the half side is 0x1.b186e8p+1.
TEST(square_figure, fitting_is_extended_precision) {
    open_mode(640, 480);
    shrink_ratio = 0.003f;
    EXPECT_EQ(fitted_half(shrink_power(5)), 0x1.b186ecp+1f);
}

// q = 0: the plain square, its side world_height / 1.1, each edge two halves.
TEST(square_figure, without_a_middle_part_it_is_the_plain_square) {
    for (const int16_t depth : {1, 3}) {
        open_mode(640, 480);
        use_ratio(0.0f);
        const float half = fitted_half(shrink_power(depth));
        EXPECT_EQ(half, float((long double)world_height / 2.2)) << depth;
        draw_square_figure(half, depth);
        draw_pen_run();
        size_t halves = 0;
        for (const graphics_call& l : lines_drawn()) {
            const int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
            if (dx > 1 || dy > 1) {
                ++halves;
                EXPECT_TRUE(dx == 0 || dy == 0);
                EXPECT_NEAR(std::max(dx, dy), world_height / 2.2 * scale_x, 1.0);
            }
        }
        EXPECT_EQ(halves, 8u) << depth;
    }
}

// A ratio passes exactly when the half side comes out finite and non-zero, on the usual
// screen and on the flattest and the tallest the platform makes.
TEST(square_figure, ratio_has_a_size_exactly_when_the_half_side_is_finite_and_non_zero) {
    const struct { float q; int16_t depth; bool has_size; } cases[] = {
        {0.4f, 5, true}, {0.0f, 1, true}, {-0.0f, 4, true}, {-0.5f, 3, true}, {2.0f, 16, true},
        {1e-30f, 16, true},  // the power underflows to 0
        {1.0f, 1, false}, {1.0f, 16, false},
        {-1.0f, 1, false}, {-1.0f, 2, false},  // 1 + q is 0; at an even depth 1 - power too
        {std::nextafter(1.0f, 0.0f), 16, true}, {std::nextafter(1.0f, 2.0f), 16, true},
        {std::nextafter(-1.0f, 0.0f), 2, true}, {std::nextafter(-1.0f, -2.0f), 2, true},
        {FLT_MAX, 1, true}, {-FLT_MAX, 1, true}, {FLT_MAX, 2, false},
        {251.0f, 16, true}, {256.0f, 16, false},  // 256^16 = 2^128 overflows
        {-251.0f, 15, true}, {-1e20f, 2, false},
    };
    const int16_t screens[][2] = {{640, 480}, {32767, 2}, {2, 32767}};
    for (const auto& c : cases) {
        shrink_ratio = c.q;
        const float power = shrink_power(c.depth);
        EXPECT_EQ(square_has_size(power), c.has_size) << c.q << " at depth " << c.depth;
        for (const auto& s : screens) {
            open_mode(s[0], s[1]);
            const float half = fitted_half(power);
            EXPECT_EQ(std::isfinite(half) && half != 0, c.has_size)
                << c.q << " at depth " << c.depth << " on " << s[0] << 'x' << s[1] << ": half " << half;
        }
    }
}

}  // namespace
