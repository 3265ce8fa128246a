// triangle: the Sierpinski triangle on the window's lower-left half.
#include "platform/dialogue.h"
#include "platform/graphics.h"
#include "screen/answers.h"
#include "screen/depth_bound.h"
#include "screen/drawing_threads.h"
#include "screen/help_and_version.h"
#include "screen/world.h"
#include "triangle/triangle_level.h"

namespace {

// Asks for a recursion depth in text mode, then opens graphics and draws the outer triangle
// followed by its nested midpoint triangles. The one depth value drives both the line count and
// the recursion.
constexpr auto depth_question = cp866("Введите глубину рекурсии (например, 7): ");

// What --help says of the program beside what the three share.
constexpr auto purpose = cp866(
    "Рисует треугольник Серпинского: прямоугольный треугольник с катетами по нижнему\n"
    "и левому краям окна, в нём треугольник из середин сторон, и так же в каждом\n"
    "из трёх угловых треугольников, до заданной глубины.\n");
// The limit 18 is typed by hand here, while main passes ask_depth only the lower bound and
// figure_lines.
constexpr auto questions = cp866(
    "Вопрос:\n"
    "  глубина рекурсии, от -32768 до 18; при 0 и меньше рисуется только внешний\n"
    "  треугольник.\n"
    "Пример ответа: 7\n");
constexpr program_texts texts = {"triangle", purpose.c_str(), questions.c_str()};

// The outer triangle and (3^depth - 1) / 2 inner ones, 3 lines each.
int64_t figure_lines(int16_t depth) { return 3 + 3 * (lines_power(3, depth) - 1) / 2; }

}  // namespace

int main(int argc, char** argv) {
    answer_help_or_version(argc, argv, texts);
    check_graphics_start();
    clrscr();
    // figure_lines must match what the drawing lambda below emits: depth 2 gives 3 + 3 * (9 - 1) /
    // 2 = 15, that is 3 outer sides, 3 for the first inner triangle and 9 for the next three.
    const int16_t depth = ask_depth(depth_question.c_str(), INT16_MIN, figure_lines);

    open_graphics();
    draw_figure(depth, 1, figure_lines, [&] {
        const float x1 = 0, y1 = 0, x2 = world_width, y2 = 0, x3 = 0, y3 = world_height;
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        world_lineto(x3, y3);
        world_lineto(x1, y1);
        draw_triangle_level(x1, y1, x2, y2, x3, y3, depth);
    });
    write_figure();
    close_graphics();
}
