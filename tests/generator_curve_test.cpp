#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gencurve/generator_curve.h"
#include "screen/world.h"
#include "testing/graphics_double.h"

namespace {

using points = std::vector<std::pair<float, float>>;

const points spike = {{0.45f, 0.0f}, {0.5f, 0.45f}, {0.55f, 0.0f}};

// Points are stored from index 1, and the fixed end (1, 0) goes last, at segment_count. The spike
// fills 1 to 3 with its points and 4 with the end, for 4 pieces; an empty list leaves one piece
// that is the edge itself.
void use_generator(const points& p) {
    segment_count = int16_t(p.size() + 1);
    for (size_t i = 0; i < p.size(); ++i) {
        generator_x[i + 1] = p[i].first;
        generator_y[i + 1] = p[i].second;
    }
    generator_x[segment_count] = 1.0f;
    generator_y[segment_count] = 0.0f;
}

// The mode has to be set first, because opening the graphics reads it.
void open_vga() {
    fake_mode(640, 480);
    open_graphics();
}

TEST(generator_curve, an_edge_becomes_pieces_to_the_power_depth) {
    const struct { points generator; int16_t depth; size_t lines; } cases[] = {
        {spike, 0, 1}, {spike, 1, 4}, {spike, 4, 256}, {{{0.5f, 0.3f}}, 5, 32}, {{}, 0, 1}, {{}, 7, 1},
    };
    for (const auto& c : cases) {
        open_vga();
        use_generator(c.generator);
        draw_generator_curve(0.5f, 3.0f, 9.5f, 3.0f, c.depth);
        draw_pen_run();
        EXPECT_EQ(lines_drawn().size(), c.lines) << c.generator.size() << " points, depth " << c.depth;
    }
}

// Each piece's move goes to the point where the piece before ended, so that the platform is
// told of the first alone.
TEST(generator_curve, every_piece_is_a_pen_move_and_a_line_from_it) {
    open_vga();
    use_generator(spike);
    draw_generator_curve(0.5f, 3.0f, 9.5f, 3.0f, 2);
    draw_pen_run();
    ASSERT_EQ(graphics_calls.size(), 1u + 16);
    ASSERT_EQ(graphics_calls[0].kind, 'M');
    for (size_t i = 1; i < graphics_calls.size(); ++i) {
        const graphics_call &before = graphics_calls[i - 1], &line = graphics_calls[i];
        ASSERT_EQ(line.kind, 'L');
        EXPECT_EQ(line.x1, before.kind == 'M' ? before.x1 : before.x2);
        EXPECT_EQ(line.y1, before.kind == 'M' ? before.y1 : before.y2);
    }
}

TEST(generator_curve, no_points_draw_the_edge_itself_at_any_depth) {
    open_vga();
    use_generator({});
    draw_generator_curve(0.5f, 3.0f, 9.5f, 3.0f, 3000);
    draw_pen_run();
    const int y = world_to_screen_y(3.0f);
    EXPECT_EQ(lines_drawn(), (std::vector<graphics_call>{{'L', 32, y, 607, y}}));
}

// A positive generator y lies left of travel: up for an edge running in +x, down for -x.
TEST(generator_curve, spike_points_left_of_the_direction_of_travel) {
    for (const bool rightward : {true, false}) {
        open_vga();
        use_generator(spike);
        const float from = rightward ? 1.0f : 9.0f, to = rightward ? 9.0f : 1.0f;
        draw_generator_curve(from, 3.0f, to, 3.0f, 1);
        draw_pen_run();
        const auto lines = lines_drawn();
        ASSERT_EQ(lines.size(), 4u);
        const int edge_row = world_to_screen_y(3.0f);
        const int tip_row = lines[1].y2;  // the second piece ends at the spike's tip
        EXPECT_EQ(lines[0].y1, edge_row);
        EXPECT_EQ(lines[3].y2, edge_row);
        if (rightward)
            EXPECT_LT(tip_row, edge_row - 100);  // screen y grows downward
        else
            EXPECT_GT(tip_row, edge_row + 100);
    }
}

// The same recursion and mapping, evaluated in T, for the precision test below.
template <class T>
void reference_curve(float x1, float y1, float x2, float y2, int depth, std::vector<graphics_call>& out) {
    // T carries only the intermediate results; each stored value is rounded to float, as the
    // precision test relies on both steps. The order of operations matters as well, since
    // regrouping a sum can change its last bit.
    const float dx = float(T(x2) - T(x1)), dy = float(T(y2) - T(y1));
    if (depth == 0) {
        auto px = [](float x) { return int(T(x) * T(scale_x) + T(0.5f)); };
        // Rows count down from the top, so the rounded height is taken from max_y.
        auto py = [](float y) { return max_y - int(T(y) * T(scale_y) + T(0.5f)); };
        out.push_back({'L', px(x1), py(y1), px(x2), py(y2)});
        return;
    }
    float px = x1, py = y1;
    for (int i = 1; i <= segment_count; ++i) {
        const float qx = px, qy = py;
        // The generator point is turned and scaled onto the edge: x along (dx, dy), y along (-dy,
        // dx). For an edge from (1, 3) to (9, 3), the point (0.5, 0.45) lands on (5, 6.6). Each
        // point is measured from the edge's start, not from the previous point, so rounding errors
        // do not add up along the edge.
        px = float((T(generator_x[i]) * T(dx) + T(x1)) - T(generator_y[i]) * T(dy));
        py = float((T(generator_x[i]) * T(dy) + T(y1)) + T(generator_y[i]) * T(dx));
        reference_curve<T>(qx, qy, px, py, depth - 1, out);
    }
}

// On this input, float arithmetic moves three end points (six lines), so the test fails
// when any expression is left to the compiler's float evaluation.
TEST(generator_curve, arithmetic_is_extended_precision) {
    open_vga();
    use_generator({{0.3333333f, 0.0f}, {0.5f, 0.288675f}, {0.6666667f, 0.0f}});
    const float y = float((long double)world_height * 0.5f);
    draw_generator_curve(0.5f, y, 9.5f, y, 5);
    draw_pen_run();
    std::vector<graphics_call> extended, single;
    reference_curve<long double>(0.5f, y, 9.5f, y, 5, extended);
    reference_curve<float>(0.5f, y, 9.5f, y, 5, single);
    EXPECT_EQ(lines_drawn(), extended);
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i) differing += single[i] != extended[i];
    EXPECT_EQ(differing, 6u) << "the input no longer tells float from extended";
}

}  // namespace
