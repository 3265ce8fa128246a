#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "screen/world.h"
#include "testing/graphics_double.h"

namespace {

void open_mode(int16_t width, int16_t height, int16_t xasp = 10000, int16_t yasp = 10000) {
    fake_mode(width, height, xasp, yasp);
    open_graphics();
}

TEST(world_window, vga_screen_is_ten_units_wide_and_aspect_correct) {
    open_mode(640, 480);
    EXPECT_EQ(max_x, 639);
    EXPECT_EQ(max_y, 479);
    EXPECT_EQ(world_width, 10.0f);
    EXPECT_EQ(world_height, float(4790.0L / 639.0L));
    EXPECT_NEAR(world_height, 7.496, 0.001);
    EXPECT_EQ(scale_x, 63.9f);
    EXPECT_NEAR(scale_y, 63.9, 1e-5);
}

TEST(world_window, corners_map_to_screen_corners) {
    open_mode(640, 480);
    EXPECT_EQ(world_to_screen_x(0), 0);
    EXPECT_EQ(world_to_screen_y(0), 479);
    EXPECT_EQ(world_to_screen_x(world_width), 639);
    EXPECT_EQ(world_to_screen_y(world_height), 0);
}

// An asymmetric mode with pixels 3:4 (wider than high) must still map the top-right corner
// exactly, and a world unit must be as long upward as across on the physical screen.
TEST(world_window, non_square_pixels_keep_units_square) {
    open_mode(320, 201, 7500, 10000);
    EXPECT_EQ(world_to_screen_x(world_width), 319);
    EXPECT_EQ(world_to_screen_y(world_height), 0);
    EXPECT_NEAR(scale_x * 7500.0 / 10000.0, scale_y, 1e-4);
    EXPECT_GT(world_height, 10.0f * 200 / 319);  // taller in units than the square-pixel window
}

// On a screen 11 pixels wide and high, scale_x is 1 and scale_y 1, so x is the pixel before
// rounding: halves go up, and negative values move toward zero.
TEST(world_to_screen, rounds_half_up_and_truncates_toward_zero) {
    open_mode(11, 11);
    ASSERT_EQ(scale_x, 1.0f);
    const struct { float x; int16_t pixel; } cases[] = {
        {2.5f, 3}, {2.4999998f, 2}, {3.5f, 4}, {0.0f, 0}, {-0.4f, 0}, {-1.4f, 0},
        {-1.5f, -1}, {-1.6f, -1}, {-2.5f, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(world_to_screen_x(c.x), c.pixel) << c.x;
    EXPECT_EQ(world_to_screen_y(2.5f), 10 - 3);
}

TEST(world_to_screen, wraps_to_the_low_16_bits) {
    open_mode(11, 11);
    const struct { float x; int16_t pixel; } cases[] = {
        {65541.0f, 5}, {40000.0f, -25536}, {70000.0f, 4464}, {-70000.0f, -4463},
        {0x1p30f + 0x1p10f, 1024}, {-0x1p62f, 1},  // -2^62 + 0.5 truncates to -2^62 + 1
    };
    for (const auto& c : cases) EXPECT_EQ(world_to_screen_x(c.x), c.pixel) << c.x;
    EXPECT_EQ(world_to_screen_y(65541.0f), 10 - 5);
}

TEST(world_to_screen, values_without_a_64_bit_integer_give_pixel_zero) {
    open_mode(11, 11);
    const float inf = std::numeric_limits<float>::infinity();
    for (const float x : {std::nanf(""), inf, -inf, 0x1p63f, -0x1p64f, 1e38f}) {
        EXPECT_EQ(world_to_screen_x(x), 0) << x;
        EXPECT_EQ(world_to_screen_y(x), max_y) << x;
    }
}

// The mapping as the contract evaluates it: in long double, truncated toward zero, and
// -2^63 (pixel 0) where the sum has no 64-bit integer.
int16_t contract_pixel(float v, float scale) {
    const long double sum = (long double)v * scale + 0.5f;
    return int16_t(sum > -0x1p63L && sum < 0x1p63L ? int64_t(sum) : INT64_MIN);
}

#ifdef SELFSIM_SANITIZED
constexpr int mapped_sets = 1000000;  // the sanitizers' checks make each set many times slower
#else
constexpr int mapped_sets = 10000000;
#endif

// The mapping takes a cheaper road for most values; it must give the contract's pixel for
// every float. -(2^52 + 2^29) + 0.5 is a tie in a double, which rounds it to the even
// integer, one away from where the long double sum truncates; around 2^51 the cheap road
// ends. The random sets cover every magnitude from far below a pixel to beyond 2^63, half
// of them aimed at a product half a pixel off an integer, where the sum truncates to the
// next one, and some at zeros, subnormals, infinities and NaN. Both coordinates at once the
// same, around 2^31 too, where the pair's road ends.
TEST(world_to_screen, gives_the_long_double_pixel_for_every_float) {
    open_mode(11, 11);
    const float edges[] = {
        -0x1.000002p52f, 0x1.000002p52f,  0x1p51f,        -0x1p51f,        0x1.fffffep50f, -0x1.fffffep50f,
        0x1.000002p51f,  -0x1.000002p51f, 0x1p-5f,        -0x1p-5f,        0x1p-40f,       -0x1p-40f,
        -0.5f,           -1.5f,           0x1.fffffep62f, -0x1.fffffep62f, 0.0f,           -0.0f,
        0x1p31f,         -0x1p31f,        0x1.fffffep30f, -0x1.fffffep30f, 0x1.000002p31f, -0x1.000002p31f};
    for (const float scale : {1.0f, 63.9f, 0.1f, 3.0f, 0.5f})
        for (const float v : edges) {
            scale_x = scale_y = scale;
            EXPECT_EQ(world_to_screen_x(v), contract_pixel(v, scale)) << v << " * " << scale;
            EXPECT_EQ(world_to_screen_y(v), int16_t(max_y - contract_pixel(v, scale))) << v << " * " << scale;
            for (const float w : edges) {
                const pixel both = world_to_screen({v, w}, double_pair{scale, scale});
                EXPECT_EQ(both.x, contract_pixel(v, scale)) << v << ", " << w << " * " << scale;
                EXPECT_EQ(both.y, int16_t(max_y - contract_pixel(w, scale))) << v << ", " << w << " * " << scale;
            }
        }
    std::mt19937_64 random(97531);
    std::uniform_int_distribution<int> exponent(-40, 70), scale_exponent(-12, 12), what(0, 99), step(-2, 2);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    const float specials[] = {0.0f, -0.0f, 0x1p-149f, -0x1p-140f, INFINITY, -INFINITY, NAN, 0x1.fffffep127f};
    float v_before = 1.0f, scale_before = 1.0f;  // the pair takes the set before as its y
    for (int i = 0; i < mapped_sets; ++i) {
        const float scale = std::ldexp(mantissa(random), scale_exponent(random));
        const float sign = what(random) < 50 ? 1.0f : -1.0f;
        float v = sign * std::ldexp(mantissa(random), exponent(random));
        if (const int w = what(random); w < 2) {
            v = specials[random() % std::size(specials)];
        } else if (w < 50) {  // v * scale near k + 1/2, a float or a few away
            const long double k = std::floor(std::ldexp((long double)mantissa(random), exponent(random) % 64));
            v = float(sign * (k + 0.5L) / scale);
            for (int s = step(random); s != 0; s += s > 0 ? -1 : 1) v = std::nextafter(v, s > 0 ? INFINITY : -INFINITY);
        }
        scale_x = scale;
        ASSERT_EQ(world_to_screen_x(v), contract_pixel(v, scale)) << v << " * " << scale;
        scale_y = scale_before;
        const pixel both = world_to_screen({v, v_before}, double_pair{scale_x, scale_y});
        ASSERT_EQ(both.x, contract_pixel(v, scale)) << v << " * " << scale;
        ASSERT_EQ(both.y, int16_t(max_y - contract_pixel(v_before, scale_before))) << v_before << " * " << scale_before;
        v_before = v, scale_before = scale;
    }
}

TEST(pen, lines_start_at_the_pixel_where_the_pen_stopped) {
    open_mode(640, 480);
    world_moveto(1.0f, 1.0f);
    world_lineto(2.0f, 3.0f);
    world_lineto(5.0f, 0.0f);
    draw_pen_run();
    const auto lines = lines_drawn();
    ASSERT_EQ(lines.size(), 2u);
    const int x1 = world_to_screen_x(1.0f), y1 = world_to_screen_y(1.0f);
    const int x2 = world_to_screen_x(2.0f), y2 = world_to_screen_y(3.0f);
    EXPECT_EQ(lines[0], (graphics_call{'L', x1, y1, x2, y2}));
    EXPECT_EQ(lines[1], (graphics_call{'L', x2, y2, 320, 479}));
    EXPECT_EQ(graphics_calls.size(), 3u) << "a move and two lines";
    EXPECT_EQ(pen_x, 320);
    EXPECT_EQ(pen_y, 479);
}

// A move to the point where the last line ended reuses its pixel and tells the platform
// nothing, but only under the same window: after the window changes, the same world point
// is another pixel. A move kept when the window changes is made under its own window.
TEST(pen, a_move_under_a_new_window_maps_the_point_again) {
    open_mode(640, 480);
    world_moveto(0.0f, 0.0f);
    world_lineto(5.0f, 5.0f);
    world_moveto(5.0f, 5.0f);
    world_lineto(5.0f, 0.0f);
    draw_pen_run();
    ASSERT_EQ(graphics_calls.size(), 3u);
    EXPECT_EQ(graphics_calls[2], (graphics_call{'L', 320, 159, 320, 479}));
    world_moveto(5.0f, 5.0f);
    open_mode(320, 201);
    world_moveto(5.0f, 5.0f);
    draw_pen_run();
    const graphics_call remapped{'M', world_to_screen_x(5.0f), world_to_screen_y(5.0f), 0, 0};
    ASSERT_NE(remapped, (graphics_call{'M', 320, 159, 0, 0}));
    EXPECT_EQ(graphics_calls, (std::vector<graphics_call>{{'M', 320, 159, 0, 0}, remapped}));
}

// A first move under a new window maps its point even when the point is a NaN, the quiet
// NaN of any arithmetic included: it is the NaN's pixel, not where the pen last stood.
TEST(pen, a_first_move_to_a_nan_maps_it) {
    open_mode(640, 480);
    world_lineto(1.0f, 1.0f);
    open_mode(640, 480);
    world_moveto(std::nanf(""), std::nanf(""));
    draw_pen_run();
    EXPECT_EQ(graphics_calls.back(), (graphics_call{'M', 0, max_y, 0, 0}));
}

}  // namespace
