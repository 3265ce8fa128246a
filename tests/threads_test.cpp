// The figure drawn on several threads: the same pixels as on one, whatever the count, and
// the SVG, whose lines keep their order, the same bytes. The drawing's stack is the
// program's own, so the deepest figure fits under any stack limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace {

struct figure {
    const char* program;
    const char* size;
    std::string answers;
};

// Figures large enough to be split, on screens that clip them or not.
const figure split_figures[] = {
    {"gencurve", "640x480", "4 8 3 0.45 0 0.5 0.45 0.55 0 1.0"},
    {"gencurve", "301x203", "3 7 5 0.2 0.1 0.4 -0.1 0.5 0.4 0.6 -0.1 0.8 0.1 1.3"},
    {"gencurve", "1024x768", "1 4 28 " + [] {
         std::string points;
         for (int i = 1; i <= 28; ++i) points += std::to_string(i / 29.0) + (i % 2 ? " 0.02 " : " -0.02 ");
         return points;
     }() + "0.9"},
    {"gencurve", "640x480", "7 6 6 0.1 0.3 0.3 -0.2 0.5 0.5 0.6 0 0.7 -0.4 0.9 0.1 2.5"},
    {"sqcurve", "640x480", "10 0.4"},
    {"sqcurve", "123x457", "9 -0.5"},
    {"sqcurve", "800x600", "11 1.5"},
    {"triangle", "1920x1080", "11"},
    {"triangle", "7x1001", "10"},
};

std::string drawn(const figure& f, const std::string& file, int threads) {
    const program_run run =
        run_program(f.program, f.answers,
                    {"SELFSIM_OUTPUT=" + file, std::string("SELFSIM_SIZE=") + f.size, "SELFSIM_DRIVER=none",
                     "SELFSIM_THREADS=" + std::to_string(threads)});
    EXPECT_EQ(run.status, 0) << f.program << ' ' << f.answers << ": " << run.err;
    return read_file(file);
}

// The same pixels in a PNG; in an SVG the same bytes, as the pieces are drawn on the
// threads and written in call order, with the lines drawn between them on the thread that
// keeps them (sqcurve, triangle). Each figure in each format is a test of its own, so that
// they run side by side.
struct drawn_case {
    const char* format;
    size_t figure;  // of split_figures
};

void PrintTo(const drawn_case& c, std::ostream* out) {
    *out << c.format << ' ' << split_figures[c.figure].program << ' ' << split_figures[c.figure].answers;
}

class drawing_threads : public testing::TestWithParam<drawn_case> {};

TEST_P(drawing_threads, every_thread_count_draws_the_figure_of_one) {
    const figure& f = split_figures[GetParam().figure];
    const std::string folder = scratch_folder(), format = GetParam().format;
    const std::string one = drawn(f, folder + "/one." + format, 1);
    ASSERT_FALSE(one.empty());
    for (const int threads : {2, 3, 8, 40})
        EXPECT_TRUE(drawn(f, folder + "/many." + format, threads) == one) << "on " << threads << " threads";
}

std::vector<drawn_case> drawn_cases() {
    std::vector<drawn_case> cases;
    for (const char* format : {"png", "svg"})
        for (size_t i = 0; i < std::size(split_figures); ++i) cases.push_back({format, i});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(figures, drawing_threads, testing::ValuesIn(drawn_cases()), [](const auto& info) {
    return std::string(info.param.format) + "_" + split_figures[info.param.figure].program + "_" +
           std::to_string(info.param.figure);
});

// Polygons of thousands of edges and one point, 262,144 lines each: every edge a piece
// of a few lines, which once made the threads wait on each other at every piece and at
// times for ever. Run again and again on a few threads and on the default count, each run
// under a time limit that a hung run fails, with the figure of one thread.
struct polygon_case {
    const char* format;
    int edges, depth;
};

void PrintTo(const polygon_case& c, std::ostream* out) { *out << c.format << ' ' << c.edges << '-' << c.depth; }

class drawing_threads_polygons : public testing::TestWithParam<polygon_case> {};

TEST_P(drawing_threads_polygons, draw_on_any_thread_count_without_ever_hanging) {
#ifdef SELFSIM_SANITIZED
    constexpr int runs = 3, time_limit_ms = 60000;
#else
    constexpr int runs = 10, time_limit_ms = 10000;
#endif
    const polygon_case& c = GetParam();
    const std::string answers = std::to_string(c.edges) + " " + std::to_string(c.depth) + " 1 -0.3159637451171875 -0.25 1.0";
    const std::string folder = scratch_folder(), file = folder + "/polygon." + c.format;
    const auto drawn = [&](const std::string& threads) {
        const program_run run = run_program(
            "gencurve", answers,
            run_options{.env = {"SELFSIM_OUTPUT=" + file, "SELFSIM_DRIVER=none", threads}, .time_limit_ms = time_limit_ms});
        EXPECT_EQ(run.status, 0) << threads << ": " << run.err;
        return read_file(file);
    };
    const std::string one = drawn("SELFSIM_THREADS=1");
    ASSERT_FALSE(one.empty());
    for (int run = 0; run < runs; ++run)
        for (const char* threads : {"SELFSIM_THREADS=2", "SELFSIM_THREADS=4", "SELFSIM_THREADS"})
            ASSERT_TRUE(drawn(threads) == one) << (threads[15] ? threads : "SELFSIM_THREADS unset") << ", run " << run;
}

std::vector<polygon_case> polygon_cases() {
    std::vector<polygon_case> cases;
    for (const char* format : {"png", "svg"})
        for (const auto& [edges, depth] : {std::pair{1024, 8}, {4096, 6}, {16384, 4}, {32767, 3}})
            cases.push_back({format, edges, depth});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(gencurve, drawing_threads_polygons, testing::ValuesIn(polygon_cases()), [](const auto& info) {
    return std::string(info.param.format) + "_" + std::to_string(info.param.edges) + "_edges";
});

// Up to 16 levels of nesting a megabyte of stack, and far less under a limit of 64 KiB.
TEST(drawing_threads_stack, the_deepest_figure_fits_under_any_stack_limit) {
    for (const rlim_t limit : {rlim_t(64) << 10, rlim_t(2) << 20}) {
        const std::string png = scratch_folder() + "/deep.png";
        const program_run run =
            run_program("gencurve", "1 32767 0 1",
                        run_options{.env = {"SELFSIM_OUTPUT=" + png, "SELFSIM_DRIVER=none"}, .limits = {{RLIMIT_STACK, limit}}});
        EXPECT_EQ(run.status, 0) << "ulimit -s " << limit / 1024 << ": " << run.err;
        EXPECT_TRUE(file_exists(png));
    }
}

// Where no thread with the stack it needs can be made (here too little address space for
// it), the deepest figure is refused with the cause, never run into the small stack.
TEST(drawing_threads_stack, the_deepest_figure_is_refused_where_its_stack_cannot_be_had) {
#ifdef SELFSIM_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    const std::string png = scratch_folder() + "/deep.png";
    const program_run run = run_program(
        "gencurve", "1 32767 0 1",
        run_options{.env = {"SELFSIM_OUTPUT=" + png, "SELFSIM_DRIVER=none"}, .limits = {{RLIMIT_STACK, 1 << 20}, {RLIMIT_AS, 20 << 20}}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("не хватает стека для глубины 32767"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1024 КБ (ulimit -s)"), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists(png));
}

}  // namespace
