// A frame shown smaller than it is: each shown pixel takes the highest colour number of
// the frame's pixels that fall in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display/frame_reduction.h"

namespace {

TEST(frame_reduction, shown_pixels_take_the_highest_colour_under_them) {
    const struct {
        const char* name;
        int width, height;
        std::vector<uint8_t> frame;
        int w, h;
        std::vector<uint8_t> shown;
    } cases[] = {
        {"the same size", 3, 2, {0, 15, 0, 7, 0, 1}, 3, 2, {0, 15, 0, 7, 0, 1}},
        {"one lit pixel in each square of four", 4, 2, {15, 0, 0, 0, 0, 0, 0, 15}, 2, 1, {15, 15}},
        {"an unlit square stays unlit", 4, 4, {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 2, {15, 0, 0, 0}},
        {"the highest, whichever comes first", 2, 2, {15, 3, 3, 0}, 1, 1, {15}},
        {"the highest after a lower one", 2, 2, {3, 0, 0, 15}, 1, 1, {15}},
        // Columns 0 1 2 3 4 fall in 0 0 1 1 2.
        {"a factor that is no whole number", 5, 1, {0, 7, 0, 0, 9}, 3, 1, {7, 0, 9}},
        {"to one pixel", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 1, {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(reduce_frame(c.frame, c.width, c.height, c.w, c.h), c.shown) << c.name;
}

// Every line keeps a lit pixel at its place: a one-pixel diagonal on 640 x 480 shown on
// 213 x 160 lights exactly the shown pixels its pixels fall in.
TEST(frame_reduction, a_thin_line_stays_whole) {
    constexpr int width = 640, height = 480, w = 213, h = 160;
    std::vector<uint8_t> frame(size_t(width) * height, 0), expected(size_t(w) * h, 0);
    for (int x = 0; x < width; ++x) {
        const int y = x * (height - 1) / (width - 1);
        frame[size_t(y) * width + size_t(x)] = 15;
        expected[size_t(y * h / height) * w + size_t(x * w / width)] = 15;
    }
    EXPECT_EQ(reduce_frame(frame, width, height, w, h), expected);
}

}  // namespace
