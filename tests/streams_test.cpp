// The program's own streams closed or broken. Standard output that cannot take the
// dialogue ends the program at once with status 1 and a line on standard error; so does
// standard input that cannot be read (closed, a folder, open only for writing), the line
// telling why, which is no end of input; a closed standard error changes nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/run_program.h"

namespace {

const std::string example = "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";

TEST(streams, closed_or_broken_streams_end_clearly) {
    const struct {
        const char* name;
        std::string answers;
        std::function<void()> in_child;
        int status;
        const char* err;  // a part of standard error
    } cases[] = {
        {"stdout_closed", example, [] { close(1); }, 1, "стандартный вывод: не удаётся записать диалог: поток закрыт"},
        {"stdout_a_broken_pipe", example,
         [] {
             int p[2];
             if (pipe(p) != 0) return;
             dup2(p[1], 1);
             close(p[0]);  // no reader is left
             close(p[1]);
         },
         1, "стандартный вывод: не удаётся записать диалог: читающая сторона канала закрыта"},
        {"stdout_a_full_device", example, [] { reopen(1, "/dev/full", O_WRONLY); }, 1,
         "стандартный вывод: не удаётся записать диалог: на устройстве не осталось места"},
        {"stdin_closed", "", [] { close(0); }, 1,
         "\nстандартный ввод: не удаётся прочитать ответы: поток закрыт или открыт не для этого действия\n"},
        {"stdin_a_folder", "", [] { reopen(0, "/", O_RDONLY); }, 1,
         "\nстандартный ввод: не удаётся прочитать ответы: это папка\n"},
        {"stdin_open_only_for_writing", "", [] { reopen(0, "/dev/null", O_WRONLY); }, 1,
         "\nстандартный ввод: не удаётся прочитать ответы: поток закрыт или открыт не для этого действия\n"},
        {"stderr_closed", example, [] { close(2); }, 0, ""},
        {"stderr_closed_at_the_end_of_input", "4 4", [] { close(2); }, 1, ""},
    };
    for (const auto& c : cases) {
        const std::string svg = scratch_folder() + "/figure.svg";
        const program_run run = run_program("gencurve", c.answers, run_options{{"SELFSIM_OUTPUT=" + svg}, c.in_child});
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(svg_segments(read_file(svg)).size(), c.status == 0 ? 1024u : 0u) << c.name;
        EXPECT_EQ(file_exists(svg), c.status == 0) << c.name;
    }
}

// Streams that another program left non-blocking: the answers that come late and the
// reader that reads late are waited for, as on blocking ones.
TEST(streams, non_blocking_ones_are_waited_for) {
    // Every refused word costs a line of the dialogue: some 200 KB, more than a pipe holds.
    std::string refused;
    for (int i = 0; i < 3000; ++i) refused += "x\n";
    const struct {
        const char* name;
        int fd;  // made non-blocking
        std::string answers;  // given at once; the example's answers come late
    } cases[] = {
        {"stdin_with_answers_that_come_late", 0, ""},
        {"stdout_read_late", 1, refused + example},
    };
    for (const auto& c : cases) {
        const std::string svg = scratch_folder() + "/figure.svg";
        child_options options;
        options.argv = {program_path("gencurve")};
        options.env = program_settings({"SELFSIM_OUTPUT=" + svg});
        options.in_child = [fd = c.fd] { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); };
        child_process run(options);
        run.give(c.answers);
        // Nothing is written to the program, nor read from it, for a while.
        usleep(300 * 1000);
        if (c.answers.empty()) run.give(example);
        run.end_input();
        EXPECT_TRUE(run.wait(120000)) << c.name;
        expect_no_sanitizer_report(c.name, run.err);
        EXPECT_EQ(run.status(), 0) << c.name << ": " << run.err;
        EXPECT_EQ(svg_segments(read_file(svg)).size(), 1024u) << c.name;
    }
}

}  // namespace

// Streams left non-blocking are given back so however the program ends: after the
// figure, and at the end of input.
TEST(streams, non_blocking_ones_are_given_back_at_the_end) {
    const struct {
        const char* name;
        std::string answers;
        int status;
    } cases[] = {
        {"after_the_figure", example, 0},
        {"at_the_end_of_input", "4\n4\n", 1},
    };
    const std::string path = program_path("gencurve");
    const std::string output = "SELFSIM_OUTPUT=" + scratch_folder() + "/figure.svg";
    char* const environment[] = {const_cast<char*>(output.c_str()), nullptr};
    for (const auto& c : cases) {
        child_options options;
        // The program run from a child whose standard input and output are non-blocking
        // files; once it has ended, its status and their flags on standard error.
        options.body = [&] {
            for (const int fd : {0, 1}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            const pid_t pid = fork();
            if (pid == 0) {
                execle(path.c_str(), path.c_str(), nullptr, environment);
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            dprintf(2, "ended %d flags: %o flags: %o\n", WEXITSTATUS(status), unsigned(fcntl(0, F_GETFL)),
                    unsigned(fcntl(1, F_GETFL)));
        };
        child_process run(options);
        run.give(c.answers);
        run.end_input();
        ASSERT_TRUE(run.wait(120000)) << c.name;
        const size_t end = run.err.rfind("ended ");
        int status = -1;
        unsigned in_flags = 0, out_flags = 0;
        ASSERT_NE(end, std::string::npos) << c.name << ": " << run.err;
        ASSERT_EQ(std::sscanf(run.err.c_str() + end, "ended %d flags: %o flags: %o", &status, &in_flags, &out_flags), 3)
            << c.name << ": " << run.err;
        EXPECT_EQ(status, c.status) << c.name << ": " << run.err;
        EXPECT_TRUE(in_flags & O_NONBLOCK) << c.name;
        EXPECT_TRUE(out_flags & O_NONBLOCK) << c.name << ": " << run.err;
    }
}
