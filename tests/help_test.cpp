// --help and --version, which every program answers before its settings and its
// questions; any other argument is ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

struct program_case {
    // `answers` feeds a whole dialogue; `first_question` must be absent from the help, while
    // `own_question` must appear in it.
    std::string name, answers, first_question, own_question;
};
const program_case programs[] = {
    {"gencurve", "4 4 3 0.45 0 0.5 0.45 0.55 0 1.0\n", "\nВведите 1, если",
     "число опорных точек между (0, 0) и (1, 0), от 0 до 28"},
    {"sqcurve", "5 0.4\n", "Введите глубину рекурсии (например, 5): ", "коэффициент уменьшения q"},
    {"triangle", "7\n", "Введите глубину рекурсии (например, 7): ", "глубина рекурсии, от -32768 до 18"},
};

// A setting that would refuse the start, so that an answer shows it came before them.
const std::vector<std::string> refused_settings = {"SELFSIM_DRIVER=bogus", "LC_ALL=C"};

// The default empty input leaves a program that asks a question nothing to read.
program_run run_with(const program_case& p, std::vector<std::string> args, const std::string& input = "") {
    return run_program(p.name, input, run_options{.env = refused_settings, .args = std::move(args)});
}

TEST(help_and_version, help_tells_the_figure_the_questions_the_variables_and_the_manual_page) {
    for (const program_case& p : programs) {
        const program_run run = run_with(p, {"--help"});
        EXPECT_EQ(run.status, 0) << p.name << run.err;
        EXPECT_EQ(run.err, "") << p.name;
        // rfind() with position 0 can match only at the very start, so this is a prefix test: text
        // printed before the usage line fails it.
        EXPECT_EQ(run.out.rfind("Использование: " + p.name + " [--help | --version]\nРисует ", 0), 0u) << p.name << '\n'
                                                                                                       << run.out;
        EXPECT_NE(run.out.find(p.own_question), std::string::npos) << p.name << '\n' << run.out;
        // The space after each name, with the newline and indent put before it below, makes the
        // match a whole name at the start of a line, not a mention inside a sentence.
        for (const char* variable : {"SELFSIM_OUTPUT ", "SELFSIM_SIZE ", "SELFSIM_DRIVER ", "SELFSIM_THREADS "})
            EXPECT_NE(run.out.find(std::string("\n  ") + variable), std::string::npos) << p.name << ": " << variable;
        const std::string manual = "Подробно: man " + p.name + ", общее для трёх программ: man 7 selfsim;\n" +
                                   "по-русски: man -L ru " + p.name + ", man -L ru 7 selfsim.\n";
        // Compares the end of the output. The min() keeps the subtraction from wrapping when the
        // output is shorter than the manual lines: the start is then 0 and the comparison fails
        // normally, where a huge start would make substr() throw.
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), manual.size())), manual) << p.name;
        EXPECT_EQ(run.out.find(p.first_question), std::string::npos) << p.name << ": a question was asked";
    }
}

TEST(help_and_version, version_is_the_name_and_the_projects_version) {
    for (const program_case& p : programs) {
        const program_run run = run_with(p, {"--version"});
        EXPECT_EQ(run.status, 0) << p.name << run.err;
        EXPECT_EQ(run.err, "") << p.name;
        // Takes the first line with its newline. If there is none, npos + 1 wraps to 0 and the
        // empty string fails the comparison.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), p.name + " (selfsim) " SELFSIM_VERSION "\n") << p.name;
    }
}

// The program's whole dialogue, with the answers and the arguments given.
program_run drawn_with(const program_case& p, std::vector<std::string> args) {
    // Unlike run_with(), these settings let the program start and draw, so ignored arguments can
    // be judged by a complete run.
    const std::vector<std::string> env = {"SELFSIM_DRIVER=none", "LC_ALL=C",
                                          "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg"};
    return run_program(p.name, p.answers, run_options{.env = env, .args = std::move(args)});
}

TEST(help_and_version, the_first_of_the_two_counts_and_other_arguments_are_ignored) {
    for (const program_case& p : programs) {
        // Both orders are tried, so a fixed preference for one option would fail; the second also
        // puts an unknown argument first, which must not end the search.
        EXPECT_EQ(run_with(p, {"--version", "--help"}).out.rfind(p.name + " (selfsim) ", 0), 0u) << p.name;
        EXPECT_EQ(run_with(p, {"-x", "--help", "--version"}).out.rfind("Использование: ", 0), 0u) << p.name;

        // The run without arguments is the reference for the others. ASSERT stops the test if it
        // fails, as equal output would then prove nothing.
        const program_run plain = drawn_with(p, {});
        ASSERT_EQ(plain.status, 0) << p.name << plain.err;
        // Near misses of the two options: a short form, a value attached, another letter case, an
        // empty argument, and --help after "--", which must not count there. No list is empty,
        // which args.back() below relies on.
        const std::vector<std::string> ignored[] = {
            {"-h"}, {"--help=all"}, {"-V", "file.txt"}, {"--", "--help"}, {"", "--Version"}};
        for (const std::vector<std::string>& args : ignored) {
            const program_run run = drawn_with(p, args);
            EXPECT_EQ(run.status, 0) << p.name << ' ' << args.back() << run.err;
            // Identical output shows that the same dialogue took place and that no argument added
            // a complaint to it.
            EXPECT_EQ(run.out, plain.out) << p.name << ' ' << args.back();
        }
    }
}

TEST(help_and_version, standard_output_that_cannot_take_them_ends_with_status_1) {
    for (const program_case& p : programs)
        for (const char* arg : {"--help", "--version"}) {
            // Writes to /dev/full fail as on a full disk. Only standard output is redirected, so
            // the complaint can still be read from standard error.
            const program_run run =
                run_program(p.name, "",
                            run_options{.env = refused_settings,
                                        .in_child = [] { reopen(STDOUT_FILENO, "/dev/full", O_WRONLY); },
                                        .args = {arg}});
            EXPECT_EQ(run.status, 1) << p.name << ' ' << arg;
            // The message must name the stream; status 1 alone could come from another failure,
            // such as the refused settings.
            EXPECT_NE(run.err.find("стандартный вывод"), std::string::npos) << p.name << ' ' << arg << run.err;
        }
}

}  // namespace
