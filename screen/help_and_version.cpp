/*
 * Answers --help and --version, or has every argument reported as ignored and lets the program go
 * on. The fixed texts are code page 866 constants; those with %s get the program's name first,
 * then join the caller's own texts. Help and version go to console_print and end the program,
 * while the notice about ignored arguments is handed to hold_words to appear later.
 */
#include "screen/help_and_version.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dialogue.h"

namespace {

// What the three programs share: how answers are given, the screen's four variables, the
// manual pages.
constexpr auto answering = cp866(
    "Ответы читаются со стандартного ввода, по слову; несколько ответов могут стоять\n"
    "в одной строке. Их можно подать и из файла: %s < ответы.txt\n");
constexpr auto variables = cp866(
    "Переменные окружения:\n"
    "  SELFSIM_OUTPUT   файл .png или .svg, куда записать готовую фигуру\n"
    "  SELFSIM_SIZE     ШxВ, размер экрана в пикселях, каждый от 2 до 32767\n"
    "                   (если не задана, 640x480)\n"
    "  SELFSIM_DRIVER   window (окно), terminal (терминал) или none (только файл);\n"
    "                   если не задана, окно, где есть дисплей, иначе терминал\n"
    "  SELFSIM_THREADS  N, число потоков рисования, от 1 до 1024 (если не задана,\n"
    "                   по размеру фигуры)\n");
// Takes the name twice, the most that with_name supplies.
constexpr auto manual = cp866(
    "Подробно: man %s, общее для трёх программ: man 7 selfsim;\n"
    "по-русски: man -L ru %s, man -L ru 7 selfsim.\n");
constexpr auto usage = cp866("Использование: %s [--help | --version]\n");
constexpr auto other_arguments = cp866("Другие аргументы не учитываются.\n");
// Of the arguments told on standard error, before and after them.
constexpr auto one_ignored = cp866("%s: аргумент ");
constexpr auto several_ignored = cp866("%s: аргументы ");
constexpr auto is_ignored = cp866(" не учитывается; ответы читаются со стандартного ввода, см. %s --help\n");
constexpr auto are_ignored = cp866(" не учитываются; ответы читаются со стандартного ввода, см. %s --help\n");
constexpr auto licence = cp866(
    "Лицензия MIT: программу можно свободно изменять и распространять.\n"
    "Гарантий нет.\n");

// The name is passed twice so that one function serves formats with one %s or two; printf ignores
// a surplus argument. A result over 511 bytes would be cut off, so longer texts must be joined
// outside.
std::string with_name(const char* format, const char* name) {
    char text[512];
    std::snprintf(text, sizeof text, format, name, name);
    return text;
}

void print_help(const program_texts& program) {
    // Only the formats pass through with_name; purpose, questions and variables are appended as
    // they are, so a '%' in them stays literal.
    const std::string help = with_name(usage.c_str(), program.name) + program.purpose + "\n" + program.questions +
                             "\n" + with_name(answering.c_str(), program.name) + "\n" + variables.c_str() + "\n" +
                             other_arguments.c_str() + with_name(manual.c_str(), program.name);
    console_print(stdout, help.c_str());
}

void print_version(const program_texts& program) {
    // SELFSIM_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    const std::string version = std::string(program.name) + " (selfsim) " SELFSIM_VERSION "\n" + licence.c_str();
    console_print(stdout, version.c_str());
}

// The arguments in quotes, as typed, but for control characters, which a terminal would
// take for commands: '?' each.
std::string quoted(int argc, char** argv) {
    std::string list;
    for (int i = 1; i < argc; ++i) {
        list += i > 1 ? " \"" : "\"";
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
        // non-ASCII letter would become '?'.
        for (const char* c = argv[i]; *c; ++c) list += static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f ? '?' : *c;
        list += '"';
    }
    return list;
}

// Told once the screen is cleared, which would take the words away.
void tell_ignored_arguments(int argc, char** argv, const program_texts& program) {
    // argv[0] counts too, so argc 2 means one argument.
    const bool one = argc == 2;
    const char* before = one ? one_ignored.c_str() : several_ignored.c_str();
    const char* after = one ? is_ignored.c_str() : are_ignored.c_str();
    // Only the fixed words are converted by terminal_text; the arguments are added as typed.
    hold_words(terminal_text(with_name(before, program.name).c_str()) + quoted(argc, argv) +
               terminal_text(with_name(after, program.name).c_str()));
}

}  // namespace

void answer_help_or_version(int argc, char** argv, const program_texts& program) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (!help && std::strcmp(argv[i], "--version") != 0) continue;
        make_streams_blocking();
        help ? print_help(program) : print_version(program);
        // Must not return, or the loop would go on to answer a later --version as well.
        end_program(0);
    }
    // The whole list is told, "--" included: after `-- --help` the notice names both.
    if (argc > 1) tell_ignored_arguments(argc, argv, program);
}
