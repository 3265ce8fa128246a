// Each program's bounds on its answers: the value at a bound is drawn, one past it is
// refused with a complaint and asked again. The deepest nesting a program accepts runs
// here too, within the 8 MiB stack that run_program gives, also in the sanitized build.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"

namespace {

std::string points(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += std::to_string(i / 29.0) + " 0.01\n";
    return text;
}

size_t complaints(const std::string& out) {
    size_t n = 0;
    for (size_t at = out.find("Ошибка"); at != std::string::npos; at = out.find("Ошибка", at + 1)) ++n;
    return n;
}

TEST(limits, each_bound_is_drawn_and_one_past_it_is_refused) {
    const struct {
        const char* program;
        const char* name;
        std::string answers;
        size_t refused, segments;
        const char* complaint;  // a part of the last complaint
    } cases[] = {
        {"gencurve", "k_at_its_bounds", "-32768 0 0 1", 0, 1, ""},
        {"gencurve", "k_at_its_bounds", "32767 0 0 1", 0, 32767, ""},
        {"gencurve", "k_one_past", "32768\n-32769\n1 0 0 1", 2, 1, "от -32768 до 32767"},
        {"gencurve", "deepest_nesting", "1 32767 0 1", 0, 1, ""},
        {"gencurve", "depth_one_past", "1\n32768\n-1\n0 0 1", 2, 1, "от 0 до 32767"},
        {"gencurve", "most_points", "1 1 28\n" + points(28) + "1", 0, 29, ""},
        {"gencurve", "points_one_past", "1 1\n29\n-1\n0 1", 2, 1, "от 0 до 28"},
        // 10^9 lines (9 points, depth 9) is the largest figure; depth 10 is refused and so
        // is 10 again at the depth question that follows.
        {"gencurve", "lines_one_past", "1 10 9\n10\n1\n" + points(9) + "1", 2, 10, "от 0 до 9"},
        {"sqcurve", "depth_at_its_bound", "1 0.4", 0, 20, ""},
        {"sqcurve", "depth_one_past", "0\n-1\n1 0.4", 2, 20, "от 1 до 16"},
        // depth 16 (4 (2 3^16 - 1) lines) is the largest figure
        {"sqcurve", "lines_one_past", "17\n17\n1 0.4", 2, 20, "от 1 до 16"},
        {"sqcurve", "q_without_a_size", "2\n1\n-1\n1e30\n0.4", 3, 68, "размер фигуры"},
        {"triangle", "depth_at_its_bounds", "-32768", 0, 3, ""},
        {"triangle", "depth_one_past", "-32769\n32768\n0", 2, 3, "от -32768 до 18"},
        // depth 18 (3 + 3 (3^18 - 1) / 2 lines) is the largest figure
        {"triangle", "lines_one_past", "32767\n19\n1", 2, 6, "от -32768 до 18"},
    };
    for (const auto& c : cases) {
        const std::string svg = scratch_folder() + "/figure.svg";
        const program_run run = run_program(c.program, c.answers, {"SELFSIM_OUTPUT=" + svg, "LC_ALL=C"});
        EXPECT_EQ(run.status, 0) << c.program << ' ' << c.name << ": " << run.err;
        EXPECT_EQ(complaints(run.out), c.refused) << c.program << ' ' << c.name << '\n' << run.out;
        EXPECT_NE(run.out.rfind(c.complaint), std::string::npos) << c.program << ' ' << c.name;
        EXPECT_EQ(svg_segments(read_file(svg)).size(), c.segments) << c.program << ' ' << c.name;
    }
}

}  // namespace
