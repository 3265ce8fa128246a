// The programs on the terminal screen: in tmux, a real terminal that the test can type
// into and read back, and on a pseudo-terminal that the test plays itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/braille_encoder.h"
#include "testing/png_reader.h"
#include "tests/run_program.h"
#include "tests/sixel_decoder.h"

namespace {

// A program's answers, the start of its first question and the line of its last answer.
struct dialogue {
    const char* program;
    std::vector<std::string> answers;
    const char* first_question;
    const char* last_answer_line;
};

const dialogue gencurve = {"gencurve", {"4", "4", "3", "0.45 0", "0.5 0.45", "0.55 0", "1.0"}, "Введите 1",
                           "Коэффициент размера (1.0 - нормальный размер): 1.0"};
const dialogue dialogues[] = {
    gencurve,
    {"sqcurve", {"5", "0.4"}, "Введите глубину", "Коэффициент уменьшения (например, 0.4): 0.4"},
    {"triangle", {"5"}, "Введите глубину", "Введите глубину рекурсии (например, 7): 5"},
};

std::string typed(const dialogue& d) {
    std::string text;
    for (const std::string& line : d.answers) text += line + "\n";
    return text;
}
// Bounds a hang, on a loaded machine and in the sanitized build too.
constexpr int wait_limit_ms = 60000;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "|\n";
    return text;
}

// A pane of a tmux server of the test's own, its socket in a scratch folder, running the
// program from a shell that then writes its exit status and stays, so that the pane
// keeps the terminal's state as the program left it. A pane made for a shell runs
// interactive_shell instead.
class program_pane : public tmux_pane {
public:
    program_pane(const std::string& program, int columns, int rows)
        : tmux_pane(scratch_folder() + "/tmux",
                    {"sh", "-c", "trap : INT; \"$0\"; echo \"exit status $?\"; exec sleep 600", program_path(program)},
                    columns, rows) {
        expect_tmux();
    }
    struct for_a_shell {};
    program_pane(for_a_shell, int columns, int rows)
        : tmux_pane(scratch_folder() + "/tmux", interactive_shell, columns, rows) {
        expect_tmux();
    }

    // Polls the pane until `done` holds; false after the wait limit.
    bool wait_until(const std::function<bool()>& done) {
        for (int waited = 0; waited < wait_limit_ms; waited += 50) {
            if (done()) return true;
            const struct timespec pause = {0, 50 * 1000000};
            nanosleep(&pause, nullptr);
        }
        return done();
    }

private:
    void expect_tmux() {
        if (!found()) ADD_FAILURE() << "tmux is needed: scripts/bootstrap test installs it";
    }
};

// The figure of the answers, from the PNG the program writes.
framebuffer figure_of(const dialogue& d) {
    const std::string png = scratch_folder() + "/figure.png";
    const program_run run = run_program(d.program, typed(d), {"SELFSIM_DRIVER=none", "SELFSIM_OUTPUT=" + png});
    EXPECT_EQ(run.status, 0) << run.err;
    rgb_image image;
    EXPECT_TRUE(read_png(png, image));
    framebuffer figure(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) figure.pixels[i] = image.pixels[i] == 0xffffff ? 15 : 0;
    return figure;
}

// The figure in braille on a screen of this size, a row a string.
std::vector<std::string> braille_rows(const framebuffer& figure, int columns, int rows) {
    const dot_grid grid = fit_dots(figure, columns, rows);
    std::vector<std::string> lines(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::string& line = lines[size_t(r)];
        if (r < grid.top || r >= grid.top + grid.rows) {
            line.assign(size_t(columns), ' ');
            continue;
        }
        line.assign(size_t(grid.left), ' ');
        append_row(line, grid, r - grid.top, cell_glyphs::braille);
        line.append(size_t(columns - grid.left - grid.columns), ' ');
    }
    return lines;
}

// ... as capture-pane gives them, without trailing spaces: the picture above the last
// row, which holds the status line alone.
std::vector<std::string> expected_screen(const framebuffer& figure, int columns, int rows, const std::string& status) {
    std::vector<std::string> lines = braille_rows(figure, columns, rows - 1);
    lines.push_back(status);
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

bool shows_braille(const std::vector<std::string>& screen) {
    for (const std::string& line : screen)
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i] == '\xe2' && (line[i + 1] & 0xfc) == 0xa0) return true;  // U+2800 to U+28FF
    return false;
}

// Types the answers and waits for graphics on the alternate screen.
void answer_and_wait_for_the_figure(program_pane& pane, const dialogue& d) {
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find(d.first_question) != std::string::npos; }))
        << joined(pane.screen());
    // The last answer waits for its question, so that its echo follows the question on
    // screen however slowly the program reaches it.
    for (size_t i = 0; i + 1 < d.answers.size(); ++i) pane.type_line(d.answers[i]);
    const std::string last = d.answers.back(), line = d.last_answer_line;
    const std::string question = line.substr(0, line.size() - last.size() - 1);
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find(question) != std::string::npos; }))
        << joined(pane.screen());
    pane.type_line(last);
    ASSERT_TRUE(pane.wait_until([&] { return pane.format("#{alternate_on}") == "1" && shows_braille(pane.screen()); }))
        << joined(pane.screen());
}

// After the program: its status, and the dialogue back on the normal screen with the cursor.
void expect_dialogue_back(program_pane& pane, const dialogue& d, const std::string& status) {
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("exit status ") != std::string::npos; }))
        << joined(pane.screen());
    EXPECT_NE(joined(pane.screen()).find("exit status " + status + "|"), std::string::npos) << joined(pane.screen());
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    const std::vector<std::string> screen = pane.screen();
    EXPECT_NE(joined(screen).find(d.last_answer_line + std::string("|")), std::string::npos)
        << joined(screen);
    EXPECT_FALSE(shows_braille(screen)) << joined(screen);
}

TEST(terminal_screen, each_program_shows_its_figure_in_braille_redraws_it_on_resize_and_a_key_ends) {
    for (const dialogue& d : dialogues) {
        SCOPED_TRACE(d.program);
        const framebuffer figure = figure_of(d);
        const std::string status = d.program + std::string(": фигура готова, любая клавиша завершает программу");
        const std::vector<std::string> wide = expected_screen(figure, 120, 40, status),
                                       small = expected_screen(figure, 80, 30, status);
        program_pane pane(d.program, 120, 40);
        answer_and_wait_for_the_figure(pane, d);
        EXPECT_TRUE(pane.wait_until([&] { return pane.screen() == wide; })) << joined(pane.screen()) << "expected\n"
                                                                             << joined(wide);
        EXPECT_EQ(pane.format("#{cursor_flag}"), "0");

        pane.tmux({"resize-window", "-t", "selfsim", "-x", "80", "-y", "30"});
        EXPECT_TRUE(pane.wait_until([&] { return pane.screen() == small; })) << joined(pane.screen()) << "expected\n"
                                                                              << joined(small);
        pane.press("q");
        expect_dialogue_back(pane, d, "0");
    }
}

TEST(terminal_screen, the_dialogue_comes_back_when_a_signal_ends_the_program) {
    const struct { const char* name; int signal; const char* status; } cases[] = {
        {"ctrl_c", 0, "130"},
        {"sigterm", SIGTERM, "143"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_pane pane(gencurve.program, 100, 30);
        answer_and_wait_for_the_figure(pane, gencurve);
        if (c.signal) kill(pane.pane_child(), c.signal);
        else pane.press("C-c");
        expect_dialogue_back(pane, gencurve, c.status);
    }
}

// `program` on a fresh pseudo-terminal of `size`, in a UTF-8 locale, with `settings`
// ("NAME=value", or NAME alone to leave the variable out).
child_options on_pseudo_terminal(const std::string& program, struct winsize size, std::vector<std::string> settings) {
    settings.insert(settings.begin(), "LC_ALL=C.UTF-8");
    child_options options;
    options.argv = {program_path(program)};
    options.env = program_settings(settings);
    options.streams = child_streams::terminal;
    options.size = size;
    return options;
}

// gencurve on a pseudo-terminal that the test plays itself: it sets the size, answers the
// queries as the case says (or not at all), types the answers and, once the picture has
// begun, the key. Everything the program wrote; its exit status.
struct terminal_run {
    std::string output;
    int status = -1;
};

terminal_run run_on_pseudo_terminal(struct winsize size, const std::string& reply) {
    child_process run(on_pseudo_terminal(gencurve.program, size, {}));
    run.give(typed(gencurve));
    size_t query_end = std::string::npos;
    const bool key_sent = run.read_until(
        [&] {
            if (const size_t query = run.out.find("\x1b[16t\x1b[c"); query_end == std::string::npos && query != std::string::npos) {
                query_end = query + 8;
                run.give(reply);
            }
            return query_end != std::string::npos && run.out.find("\x1b[2J", query_end) != std::string::npos;
        },
        wait_limit_ms);
    if (key_sent) run.give("q");
    else ADD_FAILURE() << "no picture after the queries:\n" << run.out;
    if (!run.wait(wait_limit_ms)) run.signal(SIGKILL), run.wait(wait_limit_ms);
    return {run.out, run.status()};
}

TEST(terminal_screen, sixel_where_the_terminal_says_it_has_them_and_its_size_is_known_else_braille) {
    const struct {
        const char* name;
        unsigned short columns, rows, width, height;  // cells, and pixels (0: not told)
        const char* reply;
        int factor, row, column;  // of the sixel picture's top-left cell; factor 0: braille
    } cases[] = {
        {"no_answer", 100, 30, 800, 480, "", 0, 0, 0},
        {"no_sixel", 100, 30, 800, 480, "\x1b[?62;22c", 0, 0, 0},
        {"sixel_size_unknown", 100, 30, 0, 0, "\x1b[?62;4c", 0, 0, 0},
        // 800 x 464 pixels above the bottom row: half size, 320 x 240, centred in cells of
        // 8 x 16 pixels.
        {"sixel_halved_to_the_window_pixels", 100, 30, 800, 480, "\x1b[?62;4c", 2, 7, 30},
        {"sixel_halved_to_the_reported_cells", 100, 30, 0, 0, "\x1b[6;16;8t\x1b[?62;4c", 2, 7, 30},
        // 1920 x 1053 above the bottom row, cells of 16 x 27 pixels.
        {"sixel_at_full_size", 120, 40, 1920, 1080, "\x1b[?64;4c", 1, 10, 40},
        // A cell size no terminal has is no answer: braille, and no overflow in the sizes.
        {"cell_size_out_of_range", 1000, 30, 0, 0, "\x1b[6;9999999;9999999t\x1b[?62;4c", 0, 0, 0},
        // A size in pixels smaller than the size in cells tells no cell size: braille.
        {"fewer_pixels_than_rows", 100, 30, 800, 20, "\x1b[?62;4c", 0, 0, 0},
        {"fewer_pixels_than_columns", 100, 30, 50, 480, "\x1b[?62;4c", 0, 0, 0},
        // The largest terminal: the picture no finer than the figure, its output as small.
        {"largest_terminal", 65535, 65535, 0, 0, "\x1b[?62;4c", 0, 0, 0},
    };
    const framebuffer figure = figure_of(gencurve);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const terminal_run run = run_on_pseudo_terminal({c.rows, c.columns, c.width, c.height}, c.reply);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.output.ends_with("\x1b[?25h\x1b[?1049l")) << run.output.substr(run.output.size() - 40);
        const size_t picture = run.output.find("\x1b[?1049h");
        ASSERT_NE(picture, std::string::npos);
        if (c.factor == 0) {
            EXPECT_EQ(run.output.find("\x1bP", picture), std::string::npos);
            // The picture's rows alone, each at its place: nothing for the screen around it.
            const dot_grid grid = fit_dots(figure, c.columns, c.rows - 1);
            for (int r = 0; r < grid.rows; ++r) {
                std::string row = "\x1b[" + std::to_string(grid.top + r + 1) + ";" + std::to_string(grid.left + 1) + "H";
                append_row(row, grid, r, cell_glyphs::braille);
                EXPECT_NE(run.output.find(row, picture), std::string::npos) << "row " << r;
            }
            EXPECT_LT(run.output.size(), size_t(1) << 20);
            continue;
        }
        const std::string start = "\x1b[" + std::to_string(c.row + 1) + ";" + std::to_string(c.column + 1) + "H\x1bP";
        const size_t from = run.output.find(start, picture), to = run.output.find("\x1b\\", from);
        ASSERT_NE(from, std::string::npos) << run.output.substr(picture, 200);
        const size_t dcs = from + start.size() - 2;
        const sixel_image image = decode_sixel(run.output.substr(dcs, to + 2 - dcs));
        ASSERT_EQ(image.error, "");
        ASSERT_EQ(image.width, (figure.width + c.factor - 1) / c.factor);
        ASSERT_EQ(image.height, (figure.height + c.factor - 1) / c.factor);
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                bool lit = false;  // any pixel of the block
                for (int v = y * c.factor; v < std::min(figure.height, (y + 1) * c.factor); ++v)
                    for (int u = x * c.factor; u < std::min(figure.width, (x + 1) * c.factor); ++u) lit |= figure.at(u, v) != 0;
                wrong += image.at(x, y) != (lit ? 0xffffff : 0x000000);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// `program` with `settings` on a fresh pseudo-terminal of 100 x 30, as
// on_pseudo_terminal makes it, and `keys` typed at once. Everything it writes until it
// ends.
terminal_run run_with_terminal(const std::string& program, const std::vector<std::string>& settings,
                               const std::string& keys) {
    child_process run(on_pseudo_terminal(program, {30, 100, 0, 0}, settings));
    run.give(keys);
    if (!run.wait(3 * wait_limit_ms)) run.signal(SIGKILL), run.wait(wait_limit_ms);  // the status tells
    expect_no_sanitizer_report(program, run.out);
    return {run.out, run.status()};
}

// The answers typed ahead on one line were echoed before the last question, whose line
// the program then ends itself, so that the shell's prompt starts on a line of its own;
// answers typed each after its question end their lines by their echo alone.
TEST(terminal_dialogue, the_last_question_s_line_is_ended_however_the_answers_were_typed) {
    const struct {
        const char* name;
        std::vector<std::string> lines;  // each typed once the screen shows the question before it
        const char* screen;
    } cases[] = {
        {"typed_ahead_on_one_line", {"5 0,4"},
         "Введите глубину рекурсии (например, 5): 5 0,4|\nКоэффициент уменьшения (например, 0.4):|\nexit status 0|"},
        {"each_after_its_question", {"5", "0,4"},
         "Введите глубину рекурсии (например, 5): 5|\nКоэффициент уменьшения (например, 0.4): 0,4|\nexit status 0|"},
    };
    const char* const questions[] = {"Введите глубину рекурсии", "Коэффициент уменьшения"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_pane pane(program_pane::for_a_shell{}, 100, 30);
        ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("$|") != std::string::npos; }));
        pane.type_line("SELFSIM_DRIVER=none SELFSIM_OUTPUT=" + scratch_folder() + "/figure.png " +
                       program_path("sqcurve") + "; echo \"exit status $?\"");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find(questions[i]) != std::string::npos; }))
                << joined(pane.screen());
            pane.type_line(c.lines[i]);
        }
        ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("exit status ") != std::string::npos; }))
            << joined(pane.screen());
        EXPECT_NE(joined(pane.screen()).find(c.screen), std::string::npos) << joined(pane.screen());
    }
}

// A terminal that takes no escape sequences (TERM=dumb, or no TERM) is no screen: it gets
// none, a file is drawn without a key wait, and SELFSIM_DRIVER=terminal fails the start,
// as detection does where no file is asked for, either naming the variable.
TEST(terminal_screen, a_dumb_or_unnamed_terminal_is_no_screen) {
    const struct { const char* term; const char* reason; } cases[] = {
        {"TERM=dumb", "терминал без управляющих последовательностей (TERM=dumb)"},
        {"TERM", "TERM не задана: неизвестно, что умеет терминал"},
    };
    for (const auto& [term, reason] : cases) {
        SCOPED_TRACE(term);
        const std::string png = scratch_folder() + "/figure.png";
        const terminal_run drawn = run_with_terminal("triangle", {term, "SELFSIM_OUTPUT=" + png}, "5\n");
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        EXPECT_NE(drawn.output.find("Введите глубину"), std::string::npos) << drawn.output;
        EXPECT_EQ(drawn.output.find('\x1b'), std::string::npos) << drawn.output;
        EXPECT_TRUE(file_exists(png));
        const terminal_run asked = run_with_terminal("triangle", {term, "SELFSIM_DRIVER=terminal"}, "5\n");
        EXPECT_EQ(asked.status, 1);
        const std::string told = "Графика не инициализирована!\r\nSELFSIM_DRIVER=terminal: " + std::string(reason) + "\r\n";
        EXPECT_NE(asked.output.find(told), std::string::npos) << asked.output;
        EXPECT_EQ(asked.output.find("Введите глубину"), std::string::npos) << asked.output;
        EXPECT_EQ(asked.output.find('\x1b'), std::string::npos) << asked.output;
        const terminal_run detected = run_with_terminal("triangle", {term}, "5\n");
        EXPECT_EQ(detected.status, 1);
        EXPECT_NE(detected.output.find("Графика не инициализирована!\r\n" + std::string(reason) +
                                       ", а дисплея нет: задайте в SELFSIM_OUTPUT файл .png или .svg\r\n"),
                  std::string::npos)
            << detected.output;
    }
}

// The Linux text console's fonts have no braille: the picture is drawn in ASCII there, as
// on a terminal that is not written UTF-8.
TEST(terminal_screen, the_linux_console_gets_an_ascii_picture) {
    const terminal_run run = run_with_terminal("gencurve", {"TERM=linux"}, typed(gencurve) + "q");
    EXPECT_EQ(run.status, 0);
    const dot_grid grid = fit_dots(figure_of(gencurve), 100, 29);
    for (int r = 0; r < grid.rows; ++r) {
        std::string row = "\x1b[" + std::to_string(grid.top + r + 1) + ";" + std::to_string(grid.left + 1) + "H";
        append_row(row, grid, r, cell_glyphs::ascii);
        EXPECT_NE(run.output.find(row), std::string::npos) << "row " << r;
    }
    EXPECT_FALSE(shows_braille({run.output})) << "braille on the Linux console";
}

// A key typed with the answers, so before the terminal is queried, is kept for the wait.
TEST(terminal_screen, a_key_typed_before_the_queries_ends_the_program_after_the_figure) {
    const terminal_run run = run_with_terminal("gencurve", {"TERM=xterm"}, typed(gencurve) + "q");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with("\x1b[?25h\x1b[?1049l")) << run.output.substr(run.output.size() - 40);
}

// With no screen and standard error a terminal, a drawing of over a second tells there how
// far it is: rewritten in place, the lines counted over every drawing thread, and cleared
// at the end. With standard error no terminal nothing is written there.
TEST(terminal_screen, a_long_drawing_without_a_screen_tells_its_progress_on_standard_error) {
    const std::string png = scratch_folder() + "/figure.png";
    const std::vector<std::string> settings = {"SELFSIM_DRIVER=none", "SELFSIM_THREADS=2", "SELFSIM_OUTPUT=" + png};
    const double total = 581130735;  // lines at depth 18: seconds on two threads
    const terminal_run run = run_with_terminal("triangle", settings, "18\n");
    EXPECT_EQ(run.status, 0) << run.output.substr(0, 2000);
    EXPECT_TRUE(file_exists(png));
    const std::string head = "\rtriangle: линий ", of = " из 581 130 735 (";
    int shown = 0;
    double before = 0;
    for (size_t at = run.output.find(head); at != std::string::npos; at = run.output.find(head, at + 1), ++shown) {
        const size_t end = run.output.find("\x1b[J", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = run.output.substr(at + head.size(), end - at - head.size());
        SCOPED_TRACE(line);
        const size_t total_at = line.find(of);
        ASSERT_NE(total_at, std::string::npos);
        std::string digits;
        for (const char c : line.substr(0, total_at))
            if (c != ' ') digits += c;
        const double drawn = std::stod(digits);
        EXPECT_GE(drawn, before);
        EXPECT_LE(drawn, total);
        EXPECT_EQ(std::atoi(line.c_str() + total_at + of.size()), std::min(99, int(100 * drawn / total)));
        EXPECT_NE(line.find("%), прошло "), std::string::npos);
        EXPECT_TRUE(line.find(" с, осталось около ") != std::string::npos ||
                    line.ends_with(" с, осталось меньше секунды"));
        before = drawn;
    }
    EXPECT_GT(shown, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("\r\x1b[J")) << "the progress line is not cleared";

    const program_run piped = run_program("triangle", "18\n", settings);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

// A terminal narrowed under a long progress line wraps what no longer fits onto the rows
// below (tmux does, as most terminals do); the next line, fitted to the new width, takes
// that away too.
TEST(terminal_screen, a_progress_line_narrowed_leaves_no_fragment_of_itself) {
    const std::string png = scratch_folder() + "/figure.png";
    program_pane pane(program_pane::for_a_shell{}, 100, 30);
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("$|") != std::string::npos; }));
    // 581 130 735 lines on one thread: seconds of drawing.
    pane.type_line("echo 18 | SELFSIM_DRIVER=none SELFSIM_THREADS=1 SELFSIM_OUTPUT=" + png + " " +
                   program_path("triangle"));
    // Whether a row shows the progress line with `field` and without `left_out`.
    const auto shows_line = [&](const char* field, const char* left_out) {
        for (const std::string& row : pane.screen())
            if (row.starts_with("triangle: линий ") && row.find(field) != std::string::npos &&
                row.find(left_out) == std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(pane.wait_until([&] { return shows_line(", осталось ", "\n"); })) << joined(pane.screen());
    pane.tmux({"resize-window", "-t", "selfsim", "-x", "40", "-y", "30"});
    // At 39 columns the line keeps the name, the lines drawn and their share alone.
    ASSERT_TRUE(pane.wait_until([&] { return shows_line("%)", " из "); })) << joined(pane.screen());
    const std::string screen = joined(pane.screen());
    for (const char* fragment : {" из 581", "прошло", "осталось"})
        EXPECT_EQ(screen.find(fragment), std::string::npos) << fragment << " stays:\n" << screen;
    pane.press("C-c");
}

// While a long figure is drawn the terminal's last row tells how far it is; Esc stops the
// drawing at once, and with a file asked for the program says it is not written: status 1.
// The answers are piped, so not echoed: the message starts on a line of its own.
TEST(terminal_screen, the_last_row_tells_the_lines_drawn_and_esc_stops_the_drawing) {
    const std::string folder = scratch_folder(), png = folder + "/figure.png";
    program_pane pane(program_pane::for_a_shell{}, 100, 30);
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("$|") != std::string::npos; }));
    // 3 x 4^14 lines: many seconds on one thread.
    pane.type_line("echo 3 14 3 0.45 0 0.5 0.45 0.55 0 1.0 | SELFSIM_THREADS=1 SELFSIM_OUTPUT=" + png + " " +
                   program_path("gencurve") + "; echo \"exit status $?\"");
    std::string last_row;
    EXPECT_TRUE(pane.wait_until([&] {
        last_row = pane.screen().at(29);
        return pane.format("#{alternate_on}") == "1" && last_row.starts_with("gencurve: линий ") &&
               last_row.find(" из 805 306 368 (") != std::string::npos &&
               last_row.find("%), Esc остановит") != std::string::npos;
    })) << last_row;
    pane.press("Escape");
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("exit status ") != std::string::npos; }))
        << joined(pane.screen());
    EXPECT_NE(joined(pane.screen()).find("Коэффициент размера (1.0 - нормальный размер):|\nРисование прервано: "
                                         "файл " + png + " не записан.|\nexit status 1|"),
              std::string::npos)
        << joined(pane.screen());
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    EXPECT_EQ(files_in(folder), std::vector<std::string>{});
}

// Ctrl-Z at a question, then fg: the question, which the stop's echo and the shell's
// words pushed away, is shown again, and its answer taken as before.
TEST(terminal_dialogue, a_question_is_shown_again_after_ctrl_z_and_fg) {
    const struct {
        const dialogue& d;
        size_t answered;  // before the stop
        const char* shown_again;
    } cases[] = {
        {dialogues[2], 0, "Введите глубину рекурсии (например, 7):|\n"},
        // The points' question, which no single answer follows.
        {gencurve, 3, "|\nВведите пары координат (x, y) опорных точек, исключая точки (0, 0) и (1, 0).|\nНапример,|\n"
                      "0.45 0|\n0.5 0.45|\n0.55 0|\n|\n|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d.program);
        program_pane pane(program_pane::for_a_shell{}, 100, 30);
        // The rows down to the cursor's.
        const auto written = [&] {
            std::vector<std::string> rows = pane.screen();
            rows.resize(std::min(rows.size(), size_t(std::stoi(pane.format("#{cursor_y}")) + 1)));
            return joined(rows);
        };
        ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("$|") != std::string::npos; }));
        // So that fg names the program alone.
        pane.type_line("export SELFSIM_DRIVER=none SELFSIM_OUTPUT=" + scratch_folder() + "/figure.png");
        pane.type_line(program_path(c.d.program));
        ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find(c.d.first_question) != std::string::npos; }))
            << joined(pane.screen());
        for (size_t i = 0; i < c.answered; ++i) pane.type_line(c.d.answers[i]);
        ASSERT_TRUE(pane.wait_until([&] { return written().ends_with(c.shown_again); }))
            << joined(pane.screen());
        pane.press("C-z");
        ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("Stopped") != std::string::npos; }))
            << joined(pane.screen());
        pane.type_line("fg");
        const std::string again = "$ fg|\n" + program_path(c.d.program) + "|\n" + c.shown_again;
        EXPECT_TRUE(pane.wait_until([&] { return written().ends_with(again); })) << written();
        for (size_t i = c.answered; i < c.d.answers.size(); ++i) pane.type_line(c.d.answers[i]);
        pane.type_line("echo \"exit status $?\"");
        EXPECT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("exit status 0|") != std::string::npos; }))
            << joined(pane.screen());
    }
}

// Ctrl-Z on the shown figure gives the shell its screen and cursor back; fg takes the
// alternate screen again and draws the figure anew, and a key still ends the program.
TEST(terminal_screen, ctrl_z_gives_the_shell_its_screen_and_fg_draws_the_figure_anew) {
    const dialogue& d = dialogues[1];
    const std::vector<std::string> shown =
        expected_screen(figure_of(d), 100, 30, d.program + std::string(": фигура готова, любая клавиша завершает программу"));
    program_pane pane(program_pane::for_a_shell{}, 100, 30);
    ASSERT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("$|") != std::string::npos; }))
        << joined(pane.screen());
    pane.type_line(program_path(d.program));
    answer_and_wait_for_the_figure(pane, d);
    EXPECT_TRUE(pane.wait_until([&] { return pane.screen() == shown; })) << joined(pane.screen());
    pane.press("C-z");
    EXPECT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("Stopped") != std::string::npos; }))
        << joined(pane.screen());
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    pane.type_line("fg");
    EXPECT_TRUE(pane.wait_until([&] { return pane.format("#{alternate_on}") == "1" && pane.screen() == shown; }))
        << joined(pane.screen());
    EXPECT_EQ(pane.format("#{cursor_flag}"), "0");
    pane.press("q");
    ASSERT_TRUE(pane.wait_until([&] { return pane.format("#{alternate_on}") == "0"; }));
    pane.type_line("echo \"exit status $?\"");
    EXPECT_TRUE(pane.wait_until([&] { return joined(pane.screen()).find("exit status 0|") != std::string::npos; }))
        << joined(pane.screen());
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
}

}  // namespace
