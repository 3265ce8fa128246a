// --help and --version, which every program answers before its settings and its
// questions; any other argument is ignored, and told so on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// answers carries a run through to a finished figure. first_question must be absent from the help,
// while own_question is a phrase that this program's help must contain.
struct program_case {
    std::string name, answers, first_question, own_question;
};
// Tests loop over this table, and the terminal test picks its last entry by index, so a new
// program belongs at the end or that index changes meaning.
const program_case programs[] = {
    {"gencurve", "4 4 3 0.45 0 0.5 0.45 0.55 0 1.0\n", "\nВведите 1, если",
     "число опорных точек между (0, 0) и (1, 0), от 0 до 28"},
    {"sqcurve", "5 0.4\n", "Введите глубину рекурсии (например, 5): ", "коэффициент уменьшения q"},
    {"triangle", "7\n", "Введите глубину рекурсии (например, 7): ", "глубина рекурсии, от -32768 до 18"},
};

// A setting that would refuse the start, so that an answer shows it came before them.
const std::vector<std::string> refused_settings = {"SELFSIM_DRIVER=bogus", "LC_ALL=C"};

// Runs under settings that cannot start the graphics, so status 0 here shows that the argument was
// answered first. The input is empty by default: a program that went on to ask would find no
// answer.
program_run run_with(const program_case& p, std::vector<std::string> args, const std::string& input = "") {
    return run_program(p.name, input, run_options{.env = refused_settings, .args = std::move(args)});
}

TEST(help_and_version, help_tells_the_figure_the_questions_the_variables_and_the_manual_page) {
    for (const program_case& p : programs) {
        const program_run run = run_with(p, {"--help"});
        EXPECT_EQ(run.status, 0) << p.name << run.err;
        EXPECT_EQ(run.err, "") << p.name;
        // rfind with position 0 can match only at the start, which makes it a prefix test: a
        // single stray byte before the usage line fails.
        EXPECT_EQ(run.out.rfind("Использование: " + p.name + " [--help | --version]\nРисует ", 0), 0u) << p.name << '\n'
                                                                                                       << run.out;
        EXPECT_NE(run.out.find(p.own_question), std::string::npos) << p.name << '\n' << run.out;
        // The newline, the indent and the trailing space tie the match to the variable's own entry
        // in the list, not to a mention elsewhere in the text.
        for (const char* variable : {"SELFSIM_OUTPUT ", "SELFSIM_SIZE ", "SELFSIM_DRIVER ", "SELFSIM_THREADS "})
            EXPECT_NE(run.out.find(std::string("\n  ") + variable), std::string::npos) << p.name << ": " << variable;
        const std::string manual = "Подробно: man " + p.name + ", общее для трёх программ: man 7 selfsim;\n" +
                                   "по-русски: man -L ru " + p.name + ", man -L ru 7 selfsim.\n";
        // Compares the end of the output. The min keeps the start position from wrapping below
        // zero when the output is shorter than the expected text, which would make substr throw
        // instead of failing the check.
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), manual.size())), manual) << p.name;
        EXPECT_EQ(run.out.find(p.first_question), std::string::npos) << p.name << ": a question was asked";
    }
}

TEST(help_and_version, version_is_the_name_and_the_projects_version) {
    for (const program_case& p : programs) {
        const program_run run = run_with(p, {"--version"});
        EXPECT_EQ(run.status, 0) << p.name << run.err;
        EXPECT_EQ(run.err, "") << p.name;
        // Compares the first line alone, so more text may follow. Without a newline, npos + 1
        // wraps to 0 and the empty string fails the comparison.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), p.name + " (selfsim) " SELFSIM_VERSION "\n") << p.name;
    }
}

// The program's whole dialogue, with the answers and the arguments given.
program_run drawn_with(const program_case& p, std::vector<std::string> args) {
    // Unlike refused_settings these let the program start: no screen, but a file to draw to.
    const std::vector<std::string> env = {"SELFSIM_DRIVER=none", "LC_ALL=C",
                                          "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg"};
    return run_program(p.name, p.answers, run_options{.env = env, .args = std::move(args)});
}

// What standard error tells of the arguments, between the program's name and its pointer to --help.
std::string told(const program_case& p, const std::string& arguments) {
    // A closing quote, a space and an opening quote occur only between two arguments, so their
    // absence selects the singular wording. An empty argument still counts: "" "--Version" takes
    // the plural.
    const bool one = arguments.find("\" \"") == std::string::npos;
    return p.name + (one ? ": аргумент " : ": аргументы ") + arguments + (one ? " не учитывается" : " не учитываются") +
           "; ответы читаются со стандартного ввода, см. " + p.name + " --help\n";
}

// The options are looked for in order: --version before --help prints the version, and an unknown
// -x ahead of them is passed over. A bare -- ends the search, so the --help after it is reported
// as ignored like any other word.
TEST(help_and_version, the_first_of_the_two_counts_and_other_arguments_are_told_and_ignored) {
    const struct {
        std::vector<std::string> args;
        const char* told;
    } ignored[] = {
        {{"7"}, "\"7\""},
        {{"-h"}, "\"-h\""},
        {{"--help=all"}, "\"--help=all\""},
        {{"--depth", "7"}, "\"--depth\" \"7\""},
        {{"-V", "file.txt"}, "\"-V\" \"file.txt\""},
        {{"--", "--help"}, "\"--\" \"--help\""},
        {{"", "--Version"}, "\"\" \"--Version\""},
        // What a terminal would take for a command is not written as it is.
        {{"\x1b[2J\x7f\n"}, "\"?[2J??\""},
    };
    for (const program_case& p : programs) {
        EXPECT_EQ(run_with(p, {"--version", "--help"}).out.rfind(p.name + " (selfsim) ", 0), 0u) << p.name;
        EXPECT_EQ(run_with(p, {"-x", "--help", "--version"}).out.rfind("Использование: ", 0), 0u) << p.name;

        // The run without arguments is the yardstick: with ignored arguments the dialogue must
        // match it byte for byte, and the one difference is the line on standard error.
        const program_run plain = drawn_with(p, {});
        ASSERT_EQ(plain.status, 0) << p.name << plain.err;
        for (const auto& c : ignored) {
            const program_run run = drawn_with(p, c.args);
            EXPECT_EQ(run.status, 0) << p.name << ' ' << c.told << run.err;
            EXPECT_EQ(run.out, plain.out) << p.name << ' ' << c.told;
            EXPECT_EQ(run.err, told(p, c.told)) << p.name;
        }
        // Told too where the start is refused, before the reason.
        const program_run refused = run_with(p, {"7"});
        EXPECT_EQ(refused.status, 1) << p.name;
        EXPECT_EQ(refused.err.rfind(told(p, "\"7\""), 0), 0u) << p.name << '\n' << refused.err;
    }
}

// On a terminal the screen is cleared before the first question: the words come after it,
// or the clearing would take them away.
TEST(help_and_version, other_arguments_are_told_after_the_screen_is_cleared) {
    const program_case& p = programs[2];
    child_options o;
    // The argument list is the complete one here, so the program's path has to come first, before
    // the argument under test.
    o.argv = {program_path(p.name), "7"};
    o.env = {"TERM=xterm", "SELFSIM_DRIVER=none", "LC_ALL=C", "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg"};
    // On a terminal, what goes to standard error is found in run.out along with the rest, so the
    // order of the clearing and the words can be compared.
    o.streams = child_streams::terminal;
    const child_ending run = run_child_process(o, p.answers, 120000);
    EXPECT_EQ(run.status, 0) << run.out;
    const size_t cleared = run.out.find("\x1b[2J"), words = run.out.find(told(p, "\"7\"").substr(0, 20));
    ASSERT_NE(cleared, std::string::npos) << run.out;
    // This check is needed beside the next: npos is the largest size_t, so missing words would
    // pass as coming after the clearing.
    EXPECT_NE(words, std::string::npos) << run.out;
    EXPECT_GT(words, cleared) << run.out;
}

// /dev/full opens normally but refuses writes for lack of space, so the failure shows only when
// the text is written or flushed. A program that ignored that result would end with status 0 and
// its text lost.
TEST(help_and_version, standard_output_that_cannot_take_them_ends_with_status_1) {
    for (const program_case& p : programs)
        for (const char* arg : {"--help", "--version"}) {
            const program_run run =
                run_program(p.name, "",
                            run_options{.env = refused_settings,
                                        .in_child = [] { reopen(STDOUT_FILENO, "/dev/full", O_WRONLY); },
                                        .args = {arg}});
            EXPECT_EQ(run.status, 1) << p.name << ' ' << arg;
            EXPECT_NE(run.err.find("стандартный вывод"), std::string::npos) << p.name << ' ' << arg << run.err;
        }
}

}  // namespace
