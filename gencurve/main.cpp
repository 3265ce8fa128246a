// gencurve: a generator curve on a horizontal segment or on a regular k-gon.
#include <cmath>
#include <cstdio>

#include "gencurve/generator_curve.h"
#include "platform/dialogue.h"
#include "platform/graphics.h"
#include "screen/answers.h"
#include "screen/depth_bound.h"
#include "screen/drawing_threads.h"
#include "screen/extended_precision.h"
#include "screen/help_and_version.h"
#include "screen/world.h"

namespace {

constexpr auto base_question = cp866(
    "\nВведите 1, если в качестве базы берется горизонтальный отрезок.\n"
    "Для базы в виде правильного k-угольника введите число k (например, 4): ");
constexpr auto depth_question = cp866("\nГлубина рекурсии (например, 4): ");
constexpr auto count_question = cp866("\nСколько опорных точек между (0, 0) и (1, 0)? (Например, 3): ");
constexpr auto points_question = cp866(
    "\nВведите пары координат (x, y) опорных точек, исключая точки (0, 0) и (1, 0).\n"
    "Например,\n0.45 0\n0.5 0.45\n0.55 0\n\n");
constexpr auto size_question = cp866("\nКоэффициент размера (1.0 - нормальный размер): ");

// What --help says of the program beside what the three share.
constexpr auto purpose = cp866(
    "Рисует самоподобную кривую по образующей: каждое ребро базы (горизонтального\n"
    "отрезка или правильного k-угольника) заменяется образующей - ломаной от (0, 0)\n"
    "до (1, 0), растянутой и повёрнутой по ребру, - а каждое её звено заменяется\n"
    "так же, до заданной глубины.\n");
constexpr auto questions = cp866(
    "Вопросы:\n"
    "  база: 1 или любое целое число меньше 3 - горизонтальный отрезок,\n"
    "        k от 3 до 32767 - правильный k-угольник;\n"
    "  глубина рекурсии, от 0;\n"
    "  число опорных точек между (0, 0) и (1, 0), от 0 до 28;\n"
    "  координаты этих точек, парами x y;\n"
    "  коэффициент размера (1.0 - нормальный размер).\n"
    "В фигуре не больше 1 000 000 000 линий.\n"
    "Пример ответов: 4 4 3 0.45 0 0.5 0.45 0.55 0 1.0\n");
constexpr program_texts texts = {"gencurve", purpose.c_str(), questions.c_str()};

int base_edges;  // 1 for the segment, k for a polygon

// Reads two globals, so `base_edges` and `segment_count` must be set before this is handed to
// anyone. Every level multiplies the lines by the pieces of the generator: a square with 3 points
// has 4 pieces, and at depth 4 gives 4 * 4^4 = 1024 lines.
int64_t figure_lines(int16_t depth) { return base_edges * lines_power(segment_count, depth); }

void read_points() {
    console_print(stdout, points_question.c_str());
    // Stops before entry `segment_count`, which main fills with the end of the generator. With no
    // user points `segment_count` is 1 and nothing is asked.
    for (int i = 1; i < segment_count; ++i) {
        char retry[96];
        // The conversion to code page 866 leaves ASCII bytes as they are, so %d survives in the
        // format; with one byte a character the text fits the buffer easily.
        std::snprintf(retry, sizeof retry, cp866("Введите точку %d заново (x y): ").c_str(), i);
        ask_point(retry, generator_x[i], generator_y[i]);
    }
}

void draw_segment_base(float size, int16_t depth) {
    // At size 1 this is (W - (W - 1)) / 2 = 0.5 for a world W wide, so the segment runs from 0.5
    // to W - 0.5; a larger size makes x0 negative and the ends leave the screen. The sum is held
    // in extended precision and rounded to float once.
    const float x0 = float((extended(world_width) - (extended(world_width) - 1) * size) * 0.5f);
    const float y = float(extended(world_height) * 0.5f);
    draw_generator_curve(x0, y, float(extended(world_width) - x0), y, depth);
}

// Vertices at -pi/k, pi/k, 3pi/k, ... counter-clockwise, the running angle advanced by
// float additions and the closing vertex computed from it.
void draw_polygon_base(int16_t k, float size, int16_t depth) {
    const float cx = float(extended(world_width) / 2.0f);
    const float cy = float(extended(world_height) / 2.0f);
    // The radius is nine tenths of half the height at size 1: a height of 480 would give 240 * 0.9
    // = 216.
    const float radius = float(extended(cy) * 0.9 * size);
    const float pi = float(extended(std::atan(1.0)) * 4.0f);
    const float step = float((2.0f * extended(pi)) / k);
    // Half a step back makes the first edge vertical, on the right: for k = 4 it joins the
    // vertices at -45 and 45 degrees.
    float angle = float(extended(step) * -0.5);
    float px = float(extended(radius) * std::cos(double(angle)) + cx);
    float py = float(extended(radius) * std::sin(double(angle)) + cy);
    // The edges are walked with the centre on their left, so generator points with a positive y
    // lean into the polygon. Each edge starts from the stored end of the one before, which keeps
    // the corners joined.
    for (int i = 0; i < k; ++i) {
        const float qx = px, qy = py;
        angle = float(extended(angle) + step);
        px = float(extended(radius) * std::cos(double(angle)) + cx);
        py = float(extended(radius) * std::sin(double(angle)) + cy);
        draw_generator_curve(qx, qy, px, py, depth);
    }
}

}  // namespace

int main(int argc, char** argv) {
    answer_help_or_version(argc, argv, texts);
    check_graphics_start();
    clrscr();
    const int16_t k = ask_integer(base_question.c_str(), INT16_MIN, INT16_MAX);
    int16_t depth = ask_integer(depth_question.c_str(), 0, INT16_MAX);
    // Points become pieces by adding one. The largest answer, 28, gives 29, the last index of the
    // arrays.
    segment_count = int16_t(ask_integer(count_question.c_str(), 0, generator_size - 2) + 1);
    // Every k below 3, negative ones too, means the single segment. This and `segment_count` come
    // before the depth is bounded, because `figure_lines` reads both.
    base_edges = k < 3 ? 1 : k;
    depth = bounded_depth(depth, depth_question.c_str(), 0, figure_lines);
    read_points();
    const float size = ask_real(size_question.c_str());
    // Only x is set: the y of this entry is still zero from static initialization, as
    // `read_points` stops one short of it.
    generator_x[segment_count] = 1.0f;

    // All questions are answered by now; the screen is opened only after the last of them.
    open_graphics();
    draw_figure(depth, base_edges, figure_lines, [&] {
        if (k < 3)
            draw_segment_base(size, depth);
        else
            draw_polygon_base(k, size, depth);
    });
    write_figure();
    close_graphics();
}
