#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string depth_q = "Введите глубину рекурсии (например, 7): ";

// On 640 x 480: the legs along the bottom and left edges, the hypotenuse between.
const std::vector<segment> outer = {{0, 479, 639, 479}, {639, 479, 0, 0}, {0, 0, 0, 479}};

TEST(triangle, example_depth_7_draws_the_outer_triangle_and_1093_inner_ones) {
    const drawing d = draw_svg("triangle", "7\n", {"LC_ALL=C"});
    EXPECT_EQ(d.run.status, 0) << d.run.err;
    EXPECT_EQ(d.run.out, depth_q + "\n");
    EXPECT_EQ(d.run.err, "");
    ASSERT_EQ(d.segments.size(), 3u + 3 * 1093);
    EXPECT_EQ(std::vector<segment>(d.segments.begin(), d.segments.begin() + 3), outer);
}

// Depth 1 adds the midpoint triangle; its half-height row 239 lies on a rounding edge.
TEST(triangle, shallow_depths_draw_exact_pixels) {
    std::vector<segment> depth_1 = outer;
    depth_1.insert(depth_1.end(), {{320, 239, 0, 239}, {0, 239, 320, 479}, {320, 479, 320, 239}});
    const struct { const char* answer; std::vector<segment> segments; } cases[] = {
        {"0", outer}, {"-1", outer}, {"-32768", outer}, {"1", depth_1},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg("triangle", c.answer);
        EXPECT_EQ(d.run.status, 0) << c.answer;
        EXPECT_EQ(d.segments, c.segments) << c.answer;
    }
}

TEST(triangle, refused_answers_are_asked_again) {
    const std::string integer = "Ошибка: нужно целое число от -32768 до 18.";
    const struct { const char* name; std::string answers, complaint; } cases[] = {
        {"not_a_number", "seven\n1\n", integer},
        {"fraction", "1.5 more words\n1\n", integer},
        {"beyond_16_bits", "40000\n1\n", integer},
        {"over_a_billion_lines", "19\n1\n", integer},
        {"over_a_billion_lines_twice", "32767\n19\n1\n", integer},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg("triangle", c.answers, {"LC_ALL=C"});
        EXPECT_EQ(d.run.status, 0) << c.name;
        EXPECT_EQ(d.segments.size(), 6u) << c.name;
        const size_t complaint_at = d.run.out.find(c.complaint);
        ASSERT_NE(complaint_at, std::string::npos) << c.name << '\n' << d.run.out;
        EXPECT_EQ(d.run.out.find(depth_q, complaint_at), d.run.out.find("\n", complaint_at) + 1)
            << c.name << ": the question must follow the complaint";
    }
}

// Depth 18 is accepted and its 581 million lines are drawn into an SVG: told of its size
// first, the drawing is then ended by the file size limit instead of waiting for it.
TEST(triangle, largest_depth_within_the_bound_is_accepted) {
    const program_run run = run_program(
        "triangle", "18",
        run_options{.env = {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg", "LC_ALL=C"},
                    .limits = {file_size_limit}});
    EXPECT_EQ(run.status, 128 + SIGXFSZ) << run.err;
    EXPECT_EQ(run.out, depth_q + "\n");
    EXPECT_NE(run.err.find(" 581 130 735 "), std::string::npos) << run.err;
}

TEST(triangle, end_of_input_ends_with_status_1_and_no_file) {
    for (const char* answers : {"", "\n \n", "seven\n", "19\n"})
        expect_end_of_input("triangle", answers);
}

}  // namespace
