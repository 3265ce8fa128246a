// The program's own streams closed or broken. Standard output that cannot take the
// dialogue ends the program at once with status 1 and a line on standard error; standard
// input that is closed or unreadable is the end of input (status 1); a closed standard
// error changes nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/run_program.h"

namespace {

const std::string example = "4\n4\n3\n0.45 0\n0.5 0.45\n0.55 0\n1.0\n";

void put_on(int fd, const char* path, int flags) {
    const int opened = open(path, flags);
    dup2(opened, fd);
    close(opened);
}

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
        {"stdout_a_full_device", example, [] { put_on(1, "/dev/full", O_WRONLY); }, 1,
         "стандартный вывод: не удаётся записать диалог: на устройстве не осталось места"},
        {"stdin_closed", "", [] { close(0); }, 1, "Ввод закончился"},
        {"stdin_a_folder", "", [] { put_on(0, "/", O_RDONLY); }, 1, "Ввод закончился"},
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
        std::string answers;
        std::function<void()> in_child;
    } cases[] = {
        {"stdin_with_answers_that_come_late", "",
         [] {
             int p[2];
             if (pipe(p) != 0) return;
             if (fork() == 0) {
                 close(p[0]);
                 usleep(300 * 1000);
                 (void)!write(p[1], example.data(), example.size());
                 _exit(0);
             }
             fcntl(p[0], F_SETFL, O_NONBLOCK);
             dup2(p[0], 0);
             close(p[0]);
             close(p[1]);
         }},
        {"stdout_read_late", refused + example,
         [] {
             int p[2];
             if (pipe(p) != 0) return;
             if (fork() == 0) {  // passes the dialogue on to the test's own pipe, late
                 close(p[1]);
                 usleep(300 * 1000);
                 char bytes[4096];
                 for (ssize_t n; (n = read(p[0], bytes, sizeof bytes)) > 0;) (void)!write(1, bytes, size_t(n));
                 _exit(0);
             }
             fcntl(p[1], F_SETFL, O_NONBLOCK);
             dup2(p[1], 1);
             close(p[0]);
             close(p[1]);
         }},
    };
    for (const auto& c : cases) {
        const std::string svg = scratch_folder() + "/figure.svg";
        const program_run run = run_program("gencurve", c.answers, run_options{{"SELFSIM_OUTPUT=" + svg}, c.in_child});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(svg_segments(read_file(svg)).size(), 1024u) << c.name;
    }
}

}  // namespace
