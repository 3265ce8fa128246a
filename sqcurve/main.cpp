// sqcurve: a closed square-bump curve on a square fitted to the window.
#include "platform/console/codepage.h"
#include "platform/graphics.h"
#include "screen/answers.h"
#include "screen/depth_bound.h"
#include "screen/drawing_threads.h"
#include "screen/world.h"
#include "sqcurve/square_figure.h"

namespace {

constexpr auto depth_question = cp866("Введите глубину рекурсии (например, 5): ");
constexpr auto ratio_question = cp866("Коэффициент уменьшения (например, 0.4): ");
constexpr auto no_size = cp866(
    "Ошибка: с таким коэффициентом при этой глубине размер фигуры выходит нулевым или "
    "бесконечным; не годятся 1, -1 и слишком большие по модулю числа.\n");

// 4 edges of 2 * 3^depth - 1 lines.
int64_t figure_lines(int16_t depth) { return 4 * (2 * lines_power(3, depth) - 1); }

}  // namespace

int main() {
    clrscr();
    const int16_t depth = ask_depth(depth_question.c_str(), 1, figure_lines);
    float power;
    for (;;) {
        shrink_ratio = ask_real(ratio_question.c_str());
        power = shrink_power(depth);
        if (square_has_size(power)) break;
        refuse_answer(no_size.c_str());
    }
    set_end_fraction();

    open_graphics();
    const float half = fitted_half(power);
    draw_figure(depth, figure_lines, [&] { draw_square_figure(half, depth); });
    close_graphics();
    return 0;
}
