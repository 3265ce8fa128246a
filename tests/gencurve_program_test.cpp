/*
 * Runs gencurve as a child process with scripted answers and checks what comes back: the exit
 * status, the two output streams and the figure. Where segments matter, draw_svg returns them
 * along with the run; the tests of PNG pixels and of refused starts call run_program themselves
 * and read the image or the messages. The answers must follow the program's order of questions:
 * base, depth, number of points, the points if there are any, then size. Expected coordinates
 * belong to a 640 x 480 picture unless SELFSIM_SIZE sets another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/raster/rasterizer.h"
#include "testing/png_reader.h"
#include "tests/run_program.h"

namespace {

// In the order asked: a square base, depth 4, three points and their coordinates, size 1.0. Three
// points make four pieces an edge, so the figure has 4 * 4^4 = 1024 segments, the number several
// tests below rely on.
const std::string example = "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";

// The questions are compared byte for byte, and the newline each starts with is part of it: the
// check for repeated questions counts on it.
const std::string base_q =
    "\nВведите 1, если в качестве базы берется горизонтальный отрезок.\n"
    "Для базы в виде правильного k-угольника введите число k (например, 4): ";
const std::string depth_q = "\nГлубина рекурсии (например, 4): ";
const std::string count_q = "\nСколько опорных точек между (0, 0) и (1, 0)? (Например, 3): ";
const std::string points_q =
    "\nВведите пары координат (x, y) опорных точек, исключая точки (0, 0) и (1, 0).\n"
    "Например,\n0.45 0\n0.5 0.45\n0.55 0\n\n";
const std::string size_q = "\nКоэффициент размера (1.0 - нормальный размер): ";

// Fixes the program name for the tests here. The leading :: is needed, as this overload hides the
// global function of the same name inside the namespace.
drawing draw_svg(const std::string& answers, std::vector<std::string> env = {}) {
    return ::draw_svg("gencurve", answers, std::move(env));
}

// Counts occurrences, overlapping ones included, because the search resumes one byte after the
// last match and not past its end.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(gencurve, example_asks_five_questions_and_draws_1024_segments) {
    const drawing d = draw_svg(example, {"LC_ALL=C"});
    EXPECT_EQ(d.run.status, 0) << d.run.err;
    EXPECT_EQ(d.run.out, base_q + depth_q + count_q + points_q + size_q + "\n");  // piped answers are not echoed
    EXPECT_EQ(d.run.err, "");
    // ASSERT and not EXPECT: front() below would be undefined on an empty list.
    ASSERT_EQ(d.segments.size(), 1024u);
    // The spikes point inward: nothing reaches beyond the base square's corners.
    int left = 1 << 20, right = -left, top = left, bottom = -left;
    // The starting bounds are inverted (left at 2^20, right at -2^20), so the first segment
    // replaces all four.
    for (const segment& s : d.segments) {
        left = std::min({left, s.x1, s.x2}), right = std::max({right, s.x1, s.x2});
        top = std::min({top, s.y1, s.y2}), bottom = std::max({bottom, s.y1, s.y2});
    }
    EXPECT_EQ(d.segments.front().x1, right);   // the first edge is the right side...
    EXPECT_EQ(d.segments.front().y1, bottom);  // ...starting at the bottom-right corner
    EXPECT_EQ(right - left, bottom - top);     // a square
}

// The PNG holds exactly the pixels of the SVG's segments.
TEST(gencurve, png_shows_the_svg_segments) {
    const std::string folder = scratch_folder();
    const program_run png_run = run_program("gencurve", example, {"SELFSIM_OUTPUT=" + folder + "/koch.png"});
    ASSERT_EQ(png_run.status, 0) << png_run.err;
    const drawing d = draw_svg(example);
    rgb_image image;
    ASSERT_TRUE(read_png(folder + "/koch.png", image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    framebuffer expected(640, 480);
    // Redraws the segments with the project's own rasterizer, so the two formats are compared
    // pixel by pixel and not just by their end points.
    for (const segment& s : d.segments) draw_line(expected, s.x1, s.y1, s.x2, s.y2, 15);
    size_t lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            lit += expected.at(x, y) != 0;
            // Stops at the first wrong pixel; with EXPECT a shifted picture could print thousands
            // of failures. Any nonzero colour number in the framebuffer must be pure white in the
            // file.
            ASSERT_EQ(image.pixels[size_t(y) * 640 + size_t(x)], expected.at(x, y) ? 0xffffffu : 0u) << x << ',' << y;
        }
    // Two blank pictures would agree too, so a fair number of lit pixels is required.
    EXPECT_GT(lit, 2000u);
}

// Depth 0 draws the base itself; k below 3 is the segment, at half height.
TEST(gencurve, bases_at_depth_zero) {
    // The base spans world x from 0.5 to 9.5 and 639 / 10 = 63.9 pixels make a unit: 0.5 * 63.9 +
    // 0.5 truncates to 32, 9.5 * 63.9 + 0.5 to 607. Size 0.5 shrinks it about x = 5 to 2.75..7.25,
    // giving 176 and 463. A negative size swaps the ends, so the same line is drawn from right to
    // left.
    const struct { const char* answers; std::vector<segment> segments; } cases[] = {
        {"1 0 0 1.0", {{32, 239, 607, 239}}},
        {"2 0 0 1.0", {{32, 239, 607, 239}}},
        {"0 0 0 1.0", {{32, 239, 607, 239}}},
        {"-7 0 0 1.0", {{32, 239, 607, 239}}},
        {"1 0 0 0.5", {{176, 239, 463, 239}}},
        {"1 0 0 -1", {{607, 239, 32, 239}}},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg(c.answers);
        EXPECT_EQ(d.run.status, 0) << c.answers;
        EXPECT_EQ(d.segments, c.segments) << c.answers;
    }
}

// The order and direction of the edges matter, not just the shape: a positive generator y lies
// left of travel, so a reversed polygon would turn its spikes outward.
TEST(gencurve, polygons_start_with_the_vertical_right_side_and_run_counter_clockwise) {
    const drawing square = draw_svg("4 0 0 1.0");
    ASSERT_EQ(square.segments.size(), 4u);
    const segment& right = square.segments[0];
    EXPECT_EQ(right.x1, right.x2);
    EXPECT_GT(right.y1, right.y2);  // upward
    EXPECT_EQ(square.segments[1].y1, square.segments[1].y2);
    EXPECT_GT(square.segments[1].x1, square.segments[1].x2);  // leftward along the top
    EXPECT_EQ(square.segments[3].x2, right.x1);               // back to the start
    EXPECT_EQ(square.segments[3].y2, right.y1);

    const drawing triangle = draw_svg("3 0 0 1.0");
    ASSERT_EQ(triangle.segments.size(), 3u);
    EXPECT_EQ(triangle.segments[0].x1, triangle.segments[0].x2);
    // The second edge runs from the top of the right side to the leftmost vertex. One row of
    // tolerance allows for rounding at half height, and 200 columns rule out a collapsed triangle.
    const segment& to_left = triangle.segments[1];  // ends at the vertex at 180 degrees
    EXPECT_NEAR(to_left.y2, 239, 1);
    EXPECT_LT(to_left.x2, triangle.segments[0].x1 - 200);
}

// Without points an edge has a single piece, and 1^depth stays 1, so even the largest depth
// accepted must finish with one line an edge.
TEST(gencurve, no_points_draw_one_line_an_edge_at_any_depth) {
    for (const char* depth : {"0", "1", "20", "32767"}) {
        const drawing d = draw_svg(std::string("1 ") + depth + " 0 1.0");
        EXPECT_EQ(d.run.status, 0) << depth << d.run.err;
        EXPECT_EQ(d.segments, (std::vector<segment>{{32, 239, 607, 239}})) << depth;
    }
    const drawing hexagon = draw_svg("6 32767 0 1.0");
    EXPECT_EQ(hexagon.run.status, 0);
    EXPECT_EQ(hexagon.segments.size(), 6u);
}

// Each refused word gets its complaint and the question again; then the example draws.
TEST(gencurve, refused_answers_are_asked_again) {
    const std::string integer = "Ошибка: нужно целое число от ";
    const std::string real = "Ошибка: нужно конечное действительное число";
    // After the refused word the remaining answers must again make up the example, or the count of
    // 1024 fails. The rest of a refused line is dropped: after "4.5 junk on the line" the next
    // answer read is the 4 below it. A bad coordinate has its whole pair typed again, so "0.45
    // nan" is followed by "0.45 0".
    const struct { const char* name; std::string answers; std::string complaint, question; } cases[] = {
        {"k_not_a_number", "abc\n" + example, integer, base_q},
        {"k_beyond_16_bits", "40000\n" + example, integer + "-32768 до 32767", base_q},
        {"depth_negative", "4\n-1\n4\n3\n0.45 0 0.5 0.45 0.55 0 1.0\n", integer + "0 до 32767", depth_q},
        {"depth_fraction", "4\n4.5 junk on the line\n4\n3\n0.45 0 0.5 0.45 0.55 0 1.0\n", integer, depth_q},
        {"count_above_28", "4\n4\n29\n3\n0.45 0 0.5 0.45 0.55 0 1.0\n", integer + "0 до 28", count_q},
        {"count_below_zero", "4\n4\n-2\n3\n0.45 0 0.5 0.45 0.55 0 1.0\n", integer + "0 до 28", count_q},
        {"point_nan", "4\n4\n3\n0.45 nan\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n", real, "Введите точку 1 заново (x y): "},
        {"size_overflows", "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1e50\n1.0\n", "Ошибка: слишком большое число", size_q},
        {"size_infinite", "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\ninf\r\n1.0\r\n", real, size_q},
    };
    for (const auto& c : cases) {
        const drawing d = draw_svg(c.answers, {"LC_ALL=C"});
        EXPECT_EQ(d.run.status, 0) << c.name;
        EXPECT_EQ(d.segments.size(), 1024u) << c.name;
        EXPECT_NE(d.run.out.find(c.complaint), std::string::npos) << c.name << '\n' << d.run.out;
        const size_t complaint_at = d.run.out.find("Ошибка");
        // Searching from the complaint onward skips the first asking of the same question. The
        // match must start right after the complaint's newline, so nothing may be printed between
        // them.
        EXPECT_EQ(d.run.out.find(c.question, complaint_at), d.run.out.find("\n", complaint_at) + 1)
            << c.name << ": the question must follow the complaint";
    }
}

TEST(gencurve, figures_over_a_billion_lines_ask_for_a_smaller_depth) {
    // 4^15 > 10^9 >= 4^14; a square base makes 4 * 4^13 the largest.
    const drawing segment_base = draw_svg("1\n15\n3\n1\n0.45 0 0.5 0.45 0.55 0 1.0\n");
    EXPECT_EQ(segment_base.run.status, 0);
    EXPECT_NE(segment_base.run.out.find("наибольшая глубина при этих ответах: 14."), std::string::npos);
    EXPECT_EQ(count(segment_base.run.out, depth_q), 2u);
    EXPECT_EQ(segment_base.segments.size(), 4u);

    // Two depths are refused here: 14 for the size of the figure, then 15 by the lowered range.
    // The third, 1, gives 4 * 4 = 16 lines.
    const drawing square = draw_svg("4\n14\n3\n15\n1\n0.45 0 0.5 0.45 0.55 0 1.0\n");
    EXPECT_EQ(square.run.status, 0);
    EXPECT_NE(square.run.out.find("этих ответах: 13."), std::string::npos);
    EXPECT_NE(square.run.out.find("от 0 до 13"), std::string::npos);  // 15 is refused too
    EXPECT_EQ(square.segments.size(), 16u);
}

TEST(gencurve, end_of_input_at_any_question_ends_with_status_1_and_no_file) {
    // The input breaks off in turn at the base, the depth, the count, inside the second point, at
    // the size, and at the size when there are no points to ask for.
    for (const char* answers : {"", "4\n", "4 4", "4 4 3\n0.45 0 0.5", "4 4 3 0.45 0 0.5 0.45 0.55 0\n", "4 4 0 \n"})
        expect_end_of_input("gencurve", answers);
}

TEST(gencurve, graphics_start_failures_give_the_message_a_reason_and_status_1) {
    const std::string folder = scratch_folder();
    const struct { const char* name; std::vector<std::string> env; const char* reason; } cases[] = {
        {"nothing_to_draw_on", {}, "SELFSIM_OUTPUT"},
        {"no_screen_no_file", {"SELFSIM_DRIVER=none"}, "SELFSIM_OUTPUT"},
        {"terminal_forced_without_one", {"SELFSIM_DRIVER=terminal"}, "SELFSIM_DRIVER=terminal: стандартный вывод не терминал"},
        {"unknown_driver", {"SELFSIM_DRIVER=vga", "SELFSIM_OUTPUT=" + folder + "/a.png"}, "SELFSIM_DRIVER"},
        {"unknown_format", {"SELFSIM_OUTPUT=" + folder + "/a.bmp"}, ".png или .svg"},
        {"size_zero", {"SELFSIM_SIZE=0x0", "SELFSIM_OUTPUT=" + folder + "/a.png"}, "SELFSIM_SIZE"},
        {"size_beyond_16_bits", {"SELFSIM_SIZE=40000x10", "SELFSIM_OUTPUT=" + folder + "/a.png"}, "SELFSIM_SIZE"},
        {"missing_folder", {"SELFSIM_OUTPUT=" + folder + "/none/a.png"}, "/none/a.png"},
        {"output_is_a_folder", {"SELFSIM_OUTPUT=" + folder + "/dir.svg"}, "dir.svg"},
    };
    // A folder carrying the output's name makes the path exist but not open for writing as a file.
    mkdir((folder + "/dir.svg").c_str(), 0755);
    for (const auto& c : cases) {
        const program_run run = run_program("gencurve", example, c.env);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "\nГрафика не инициализирована!\n") << c.name;  // before the first question
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.name << ": " << run.err;
        // One newline means one line of reason, with no second message piled on top.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    }
    // Three of the cases name a.png with a bad driver or size; none may leave a file behind.
    EXPECT_FALSE(file_exists(folder + "/a.png"));
}

// With 1921 columns a world unit is 1920 / 10 = 192 pixels, so both ends fall on whole columns and
// rounding cannot blur the check.
TEST(gencurve, screen_size_sets_the_picture_and_the_world_window) {
    const std::string png = scratch_folder() + "/big.png";
    const program_run run = run_program("gencurve", "1 0 0 1.0", {"SELFSIM_SIZE=1921x1081", "SELFSIM_OUTPUT=" + png});
    ASSERT_EQ(run.status, 0) << run.err;
    rgb_image image;
    ASSERT_TRUE(read_png(png, image));
    EXPECT_EQ(image.width, 1921);
    EXPECT_EQ(image.height, 1081);
    // the segment from x = 0.5 to 9.5 at half height: 192 * 0.5 and 192 * 9.5, row 540
    EXPECT_EQ(image.pixels[540u * 1921 + 96], 0xffffffu);
    // The unlit neighbours, here and at column 1825, pin the exact ends; a line too long would
    // still light 96 and 1824.
    EXPECT_EQ(image.pixels[540u * 1921 + 95], 0u);
    EXPECT_EQ(image.pixels[540u * 1921 + 1824], 0xffffffu);
    EXPECT_EQ(image.pixels[540u * 1921 + 1825], 0u);
}

}  // namespace
