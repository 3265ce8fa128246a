#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "screen/answers.h"

namespace {

TEST(parse_integer, accepts_whole_16_bit_numbers_only) {
    const struct { std::string word; bool ok; int value; } cases[] = {
        {"4", true, 4}, {"-5", true, -5}, {"+7", true, 7}, {"-0", true, 0}, {"007", true, 7},
        {"32767", true, 32767}, {"-32768", true, -32768},
        {"32768", false, 0}, {"-32769", false, 0}, {"99999999999999999999", false, 0},
        {"4.5", false, 0}, {"5x", false, 0}, {"abc", false, 0}, {"", false, 0}, {"-", false, 0},
        {"+-1", false, 0}, {"1e3", false, 0}, {std::string("4\0", 2), false, 0},
        {std::string(300, '0') + "1", false, 0},
    };
    for (const auto& c : cases) {
        int16_t v = 123;
        EXPECT_EQ(parse_integer(c.word, v), c.ok) << '"' << c.word << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

TEST(parse_real, accepts_finite_floats_only) {
    const struct { std::string word; bool ok; float value; } cases[] = {
        {"0.4", true, 0.4f}, {"1.0", true, 1.0f}, {"-1e-3", true, -1e-3f}, {"5", true, 5.0f},
        {".5", true, 0.5f}, {"0x1p-2", true, 0.25f}, {"3.4e38", true, 3.4e38f}, {"1e-45", true, 1e-45f},
        {"nan", false, 0}, {"inf", false, 0}, {"-infinity", false, 0}, {"1e39", false, 0},
        {"0,4", false, 0}, {"0.4.1", false, 0}, {"", false, 0}, {"x", false, 0},
        {std::string("1\0", 2), false, 0},
    };
    for (const auto& c : cases) {
        float v = 123;
        EXPECT_EQ(parse_real(c.word, v), c.ok) << '"' << c.word << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
    float v;
    ASSERT_TRUE(parse_real("-0", v));
    EXPECT_TRUE(std::signbit(v));
}

}  // namespace
