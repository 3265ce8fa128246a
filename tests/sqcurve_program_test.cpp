#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string depth_q = "Введите глубину рекурсии (например, 5): ";
const std::string ratio_q = "Коэффициент уменьшения (например, 0.4): ";
const std::string no_size = "Ошибка: с таким коэффициентом при этой глубине размер фигуры";

// Every segment starts where the one before ended, and the last ends where the first began.
bool one_closed_line(const std::vector<segment>& s) {
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].x1 != s[i - 1].x2 || s[i].y1 != s[i - 1].y2) return false;
    return !s.empty() && s.back().x2 == s.front().x1 && s.back().y2 == s.front().y1;
}

TEST(sqcurve, example_asks_two_questions_and_draws_one_closed_line_of_1940_segments) {
    const drawing d = draw_svg("sqcurve", "5\n0.4\n", {"LC_ALL=C"});
    EXPECT_EQ(d.run.status, 0) << d.run.err;
    EXPECT_EQ(d.run.out, depth_q + ratio_q + "\n");
    EXPECT_EQ(d.run.err, "");
    EXPECT_EQ(d.segments.size(), 4u * 485);
    EXPECT_TRUE(one_closed_line(d.segments));
    // as a Russian user types it
    EXPECT_EQ(draw_svg("sqcurve", "5\n0,4\n").segments, d.segments);
}

// Each refused word gets its complaint and its question again; then the answers after it
// draw 4 edges of 2 * 3^depth - 1 segments.
TEST(sqcurve, refused_answers_are_asked_again) {
    const std::string integer = "Ошибка: нужно целое число от ";
    const std::string real = "Ошибка: нужно конечное действительное число";
    const struct { const char* name; std::string answers, complaint, question; size_t segments; } cases[] = {
        {"depth_zero", "0\n1\n0.4\n", integer + "1 до 16.", depth_q, 20},
        {"depth_negative", "-3\n1 0.4\n", integer + "1 до 16.", depth_q, 20},
        {"depth_not_a_number", "five 5\n2\n0.4\n", integer, depth_q, 68},
        {"depth_beyond_16_bits", "40000\n1\n0.4\n", integer, depth_q, 20},
        {"depth_over_a_billion_lines", "17\n2\n0.4\n", integer + "1 до 16.", depth_q, 68},
        {"ratio_one", "1\n1\n0.4\n", no_size, ratio_q, 20},
        {"ratio_minus_one_odd_depth", "1\n-1\n0.4\n", no_size, ratio_q, 20},
        {"ratio_minus_one_even_depth", "2\n-1\n0.4\n", no_size, ratio_q, 68},
        {"ratio_power_overflows", "5\n1e8\n0.4\n", no_size, ratio_q, 1940},
        {"ratio_nan", "1\nnan\n0.4\n", real, ratio_q, 20},
        {"ratio_beyond_float", "1\n1e39\n0.4\n", "Ошибка: слишком большое число; наибольшее по модулю около 3.4e38.", ratio_q, 20},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg("sqcurve", c.answers, {"LC_ALL=C"});
        EXPECT_EQ(d.run.status, 0) << c.name;
        EXPECT_EQ(d.segments.size(), c.segments) << c.name;
        EXPECT_TRUE(one_closed_line(d.segments)) << c.name;
        const size_t complaint_at = d.run.out.find(c.complaint);
        ASSERT_NE(complaint_at, std::string::npos) << c.name << '\n' << d.run.out;
        EXPECT_EQ(d.run.out.find(c.question, complaint_at), d.run.out.find("\n", complaint_at) + 1)
            << c.name << ": the question must follow the complaint";
    }
}

// q = 0, negative q, q above 1 and the largest float all have a size: drawn without a word.
TEST(sqcurve, ratios_with_a_size_are_drawn) {
    const struct { const char* answers; size_t segments; } cases[] = {
        {"1 0", 20}, {"3 -0.5", 4 * 53}, {"2 2.0", 68}, {"1 3.4e38", 20},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg("sqcurve", c.answers);
        EXPECT_EQ(d.run.status, 0) << c.answers;
        EXPECT_EQ(d.run.out.find("Ошибка"), std::string::npos) << c.answers;
        EXPECT_EQ(d.segments.size(), c.segments) << c.answers;
    }
}

// Depth 16 is accepted and its 344 million lines are drawn into an SVG: told of its size
// first, the drawing is then ended by the file size limit instead of waiting for it.
TEST(sqcurve, largest_depth_within_the_bound_is_accepted) {
    const program_run run = run_program(
        "sqcurve", "16 0.4",
        run_options{.env = {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg", "LC_ALL=C"},
                    .limits = {file_size_limit}});
    EXPECT_EQ(run.status, 128 + SIGXFSZ) << run.err;
    EXPECT_EQ(run.out, depth_q + ratio_q + "\n");
    EXPECT_NE(run.err.find(" 344 373 764 "), std::string::npos) << run.err;
}

TEST(sqcurve, end_of_input_at_any_question_ends_with_status_1_and_no_file) {
    for (const char* answers : {"", "5\n", "5 ", "0\n", "17\n", "5 1\n", "2 -1 "})
        expect_end_of_input("sqcurve", answers);
}

}  // namespace
