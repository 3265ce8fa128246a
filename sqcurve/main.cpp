// sqcurve: a closed square-bump curve on a square fitted to the window.
#include "platform/dialogue.h"
#include "platform/graphics.h"
#include "screen/answers.h"
#include "screen/depth_bound.h"
#include "screen/drawing_threads.h"
#include "screen/help_and_version.h"
#include "screen/world.h"
#include "sqcurve/square_figure.h"

namespace {

constexpr auto depth_question = cp866("Введите глубину рекурсии (например, 5): ");
constexpr auto ratio_question = cp866("Коэффициент уменьшения (например, 0.4): ");
constexpr auto no_size = cp866(
    "Ошибка: с таким коэффициентом при этой глубине размер фигуры выходит нулевым или "
    "бесконечным; не годятся 1, -1 и слишком большие по модулю числа.\n");

// What --help says of the program beside what the three share.
constexpr auto purpose = cp866(
    "Рисует замкнутую кривую с квадратными выступами: каждое ребро квадрата делится\n"
    "на прямой первый кусок, квадратный выступ над средней частью и прямой последний\n"
    "кусок, а три стороны выступа делятся так же, до заданной глубины.\n");
constexpr auto questions = cp866(
    "Вопросы:\n"
    "  глубина рекурсии, от 1 до 16;\n"
    "  коэффициент уменьшения q, доля средней части ребра: любое конечное число,\n"
    "  кроме 1, -1 и тех, у которых q в степени глубины слишком велико.\n"
    "Пример ответов: 5 0.4\n");
constexpr program_texts texts = {"sqcurve", purpose.c_str(), questions.c_str()};

// 4 edges of 2 * 3^depth - 1 lines.
int64_t figure_lines(int16_t depth) { return 4 * (2 * lines_power(3, depth) - 1); }

}  // namespace

int main(int argc, char** argv) {
    answer_help_or_version(argc, argv, texts);
    check_graphics_start();
    clrscr();
    // The bound of 1 matters: at depth 0 shrink_power() gives 1, the divisor 1 - power is zero,
    // and square_has_size() would refuse every ratio.
    const int16_t depth = ask_depth(depth_question.c_str(), 1, figure_lines);
    float power;
    // The ratio goes into the global first, since both checks read it there. At depth 2, 0.4 gives
    // power 0.16 and factor 0.6 / 0.84, accepted; 1 gives 0 / 0 and -1 gives 2 / 0, both refused.
    for (;;) {
        shrink_ratio = ask_real(ratio_question.c_str());
        power = shrink_power(depth);
        if (square_has_size(power)) break;
        refuse_answer(no_size.c_str());
    }
    // Follows the loop, so that it uses the accepted ratio: 0.4 leaves 0.3 of an edge for each end
    // piece.
    set_end_fraction();

    open_graphics();
    // Needs world_height, which open_graphics() has just set.
    const float half = fitted_half(power);
    draw_figure(depth, 4, figure_lines, [&] { draw_square_figure(half, depth); });
    write_figure();
    // Does not return, so the figure must be written before it.
    close_graphics();
}
