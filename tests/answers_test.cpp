/*
 * Tests the reader of typed answers at two levels: single words given to parse_integer and
 * parse_real, then whole inputs given to read_integer and read_point. For the latter, transcript
 * points the shared answer_input and answer_output at streams of its own, calls a reader until it
 * reports the end, and returns the verdicts as strings to compare. The wrappers integers and
 * points fit the two readers to it. Inputs that never end are run in a child process, since there
 * the reader exits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "screen/answers_seams.h"

namespace {

// The word counts to its last byte, so "4" followed by a NUL is refused. Length counts too: 300
// zeros and a 1 have the value 1 but are refused.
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

// A comma may stand for the decimal point, but only one separator is taken: "0,4" is 0.4, while
// "0,4,1" and "0.4,1" are refused. 1e39 is beyond the largest float, about 3.4e38; 1e-45 is
// accepted as a subnormal.
TEST(parse_real, accepts_finite_floats_only) {
    const struct { std::string word; bool ok; float value; } cases[] = {
        {"0.4", true, 0.4f}, {"1.0", true, 1.0f}, {"-1e-3", true, -1e-3f}, {"5", true, 5.0f},
        {".5", true, 0.5f}, {"0x1p-2", true, 0.25f}, {"3.4e38", true, 3.4e38f}, {"1e-45", true, 1e-45f},
        {"nan", false, 0}, {"inf", false, 0}, {"-infinity", false, 0}, {"1e39", false, 0},
        {"0,4", true, 0.4f}, {"-1,5e-3", true, -1.5e-3f}, {"0,4,1", false, 0}, {"0.4,1", false, 0}, {"0.4.1", false, 0}, {"", false, 0}, {"x", false, 0},
        {std::string("1\0", 2), false, 0},
    };
    for (const auto& c : cases) {
        float v = 123;
        EXPECT_EQ(parse_real(c.word, v), c.ok) << '"' << c.word << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
    // -0 == 0 holds, so the table's comparison could not see a lost sign.
    float v;
    ASSERT_TRUE(parse_real("-0", v));
    EXPECT_TRUE(std::signbit(v));
}


// Reads answers of one kind from `text` until the input ends; the verdicts in turn:
// the accepted values, "refused", and "ended" last.
template <typename read_one>
std::vector<std::string> transcript(const std::string& text, read_one read) {
    // The stream reads the string's own buffer, so text must outlive it; it is opened for reading
    // only, so the cast lets nothing be written.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    FILE* out = std::fopen("/dev/null", "wb");
    answer_input = in;
    answer_output = out;
    std::vector<std::string> verdicts;
    for (;;) {
        std::string value;
        const answer a = read(value);
        verdicts.push_back(a == answer::accepted ? value : a == answer::refused ? "refused" : "ended");
        if (a == answer::ended) break;
    }
    // Put back before the streams close, so that the globals never point at a closed file.
    answer_input = stdin;
    answer_output = stdout;
    std::fclose(in);
    std::fclose(out);
    return verdicts;
}

std::vector<std::string> integers(const std::string& text, int16_t least = INT16_MIN, int16_t most = INT16_MAX) {
    return transcript(text, [&](std::string& value) {
        int16_t v = 0;
        const answer a = read_integer(least, most, v);
        value = std::to_string(v);
        return a;
    });
}

// std::to_string writes six decimals and keeps the sign of zero, hence "0.250000 -0.000000" below.
std::vector<std::string> points(const std::string& text) {
    return transcript(text, [](std::string& value) {
        float x = 7, y = 7;
        const answer a = read_point(x, y);
        if (a != answer::accepted && (x != 7 || y != 7)) value = "stored though not accepted";
        else value = std::to_string(x) + ' ' + std::to_string(y);
        return a;
    });
}

using verdicts = std::vector<std::string>;

// A refused word takes the rest of its line with it; only '\n' ends a line.
TEST(read_integer, refusal_drops_the_rest_of_the_line_and_the_end_stops) {
    const std::string megabyte(1 << 20, 'x');
    // Text with a NUL inside needs its length given, or the string would end at the NUL.
    const struct { const char* name; std::string text; verdicts expected; } cases[] = {
        {"words_share_a_line", " 7 8\n-9", {"7", "8", "-9", "ended"}},
        {"all_white_space_separates", "\r\n\t\v\f5\r\n6\f", {"5", "6", "ended"}},
        {"refused_word_drops_its_line", "abc 7\n8", {"refused", "8", "ended"}},
        {"carriage_return_is_not_a_line_end", "abc\r7\n8\n", {"refused", "8", "ended"}},
        {"nul_inside_a_word", std::string("4\0 5\n6", 6), {"refused", "6", "ended"}},
        {"megabyte_line_after_a_refusal", "x " + megabyte + "\n3", {"refused", "3", "ended"}},
        {"megabyte_word", megabyte + "\n3", {"refused", "3", "ended"}},
        {"thousands_of_digits", std::string(3000, '1') + " 2\n3", {"refused", "3", "ended"}},
        {"input_ends_inside_a_dropped_line", "abc 1 2 3", {"refused", "ended"}},
        {"nothing", "", {"ended"}},
        {"only_white_space", " \n\r\n\t", {"ended"}},
        {"cyrillic_utf8_and_cp866", "четыре\n\x8f\xe0\n4", {"refused", "refused", "4", "ended"}},
    };
    for (const auto& c : cases) EXPECT_EQ(integers(c.text), c.expected) << c.name;
}

// Standard input from /dev/zero is one word without end: it is refused, and its line, which
// would be read for ever, ends the dialogue. Blanks without a line break end it the same way.
TEST(read_integer, a_line_without_end_ends_the_dialogue) {
    // Exit code 0 is reached only if the reader returns ended; the tests want 1, so the reader
    // itself must end the process. Its output goes to stderr because EXPECT_EXIT matches its
    // pattern there.
    const auto ask_from = [](FILE* in) {
        answer_input = in;
        answer_output = stderr;
        int16_t v;
        while (read_integer(0, 9, v) != answer::ended) {}
        std::exit(0);
    };
    EXPECT_EXIT(ask_from(std::fopen("/dev/zero", "rb")), testing::ExitedWithCode(1), "9.*16777216");
    // 16777218 blanks, two more than the 16777216 that the message must name.
    std::string blanks((1 << 24) + 2, ' ');
    EXPECT_EXIT(ask_from(fmemopen(blanks.data(), blanks.size(), "rb")), testing::ExitedWithCode(1), "16777216");
}

TEST(read_integer, bounds_are_inclusive) {
    EXPECT_EQ(integers("-1\n0 28 29\n", 0, 28), (verdicts{"refused", "0", "28", "refused", "ended"}));
    // 32768 must be refused, not wrapped round to -32768.
    EXPECT_EQ(integers("32767 -32768 32768\n-32769"), (verdicts{"32767", "-32768", "refused", "refused", "ended"}));
}

TEST(read_point, a_refused_half_refuses_the_pair_and_stores_nothing) {
    EXPECT_EQ(points("0.5 nan 0.7\n1 2"), (verdicts{"refused", "1.000000 2.000000", "ended"}));
    // The refused x takes 0.5 with it; the next pair is then read across a line break.
    EXPECT_EQ(points("inf 0.5\n0.25\n-0"), (verdicts{"refused", "0.250000 -0.000000", "ended"}));
    EXPECT_EQ(points("0.5 1e39 2\n"), (verdicts{"refused", "ended"}));
    EXPECT_EQ(points("0.5"), (verdicts{"ended"}));  // the input stopped after x
}

}  // namespace
