#include "gencurve/generator_curve.h"

#include "screen/extended_precision.h"
#include "screen/split_drawing.h"
#include "screen/world.h"

int16_t segment_count = 0;
float generator_x[generator_size];
float generator_y[generator_size];

namespace {

// Entry i of the generator widened to doubles, each coordinate in both lanes.
struct generator_lanes {
    double_pair u, v;
};

// The edge (x1, y1) by (dx, dy) widened to doubles, as the lanes of its points take it.
struct edge_lanes {
    double_pair start, along, left;  // (x1, y1), (dx, dy) and (-dy, dx)
};

edge_lanes lanes_of(float_pair start, float_pair d) {
    const double_pair along = widened(d);
    return {widened(start), along, double_pair{-along[1], along[0]}};
}

// P1 + u*d + v*n, n = d turned left: (u dx + x1) - v dy and (u dy + y1) + v dx, the first
// as (u dx + x1) + v (-dy), the same real.
float_pair point_of(const edge_lanes& edge, const generator_lanes& g) {
    return in_doubles::rounded_product_sums_plus(g.u, edge.along, edge.start, g.v, edge.left);
}

float_pair difference(float_pair a, float_pair b) { return rounded_to_floats(widened(a) - widened(b)); }

// The edge's pieces at depth 0, each a pen move and a line, in one run of the pen. The
// points from the x87 where there is one: here it is the faster (docs/design.md).
[[gnu::always_inline]] inline void draw_pieces(float_pair start, float_pair d) {
    // Read from memory by each product, not kept widened on the x87 stack (docs/design.md).
    const READ_FROM_MEMORY struct { float x, y, dx, dy; } edge = {start[0], start[1], d[0], d[1]};
    pen_run pen;
    pen.move_to({start[0], start[1]});
    for (int i = 1; i <= segment_count; ++i) {
        if (i > 1) pen.move_to_pen();  // the pen is at the point just drawn to
        pen.line_to({rounded_product_sum_minus(generator_x[i], edge.dx, edge.x, generator_y[i], edge.dy),
                     rounded_product_sum_plus(generator_x[i], edge.dy, edge.y, generator_y[i], edge.dx)});
    }
    pen.end();
}

// Depth 2: the pieces of each of its edges, without the calls of depth 1. Apart from the
// recursion above, whose frames it would make larger.
[[gnu::noinline]] void draw_two_levels(const edge_lanes& edge, float_pair start, const generator_lanes* generator) {
    float_pair q = start;
    for (int i = 1; i <= segment_count; ++i) {
        const float_pair p = point_of(edge, generator[i]);
        draw_pieces(q, difference(p, q));
        q = p;
    }
}

// draw_generator_curve below its split, from depth 2 up: the edge from start by d.
void draw_level(float_pair start, float_pair d, int16_t depth, const generator_lanes* generator) {
    const edge_lanes edge = lanes_of(start, d);
    if (depth == 2 && split_depth != 1) {
        draw_two_levels(edge, start, generator);
        return;
    }
    float_pair q = start;
    for (int i = 1; i <= segment_count; ++i) {
        const float_pair p = point_of(edge, generator[i]);
        if (depth - 1 == split_depth)
            draw_generator_curve(q[0], q[1], p[0], p[1], int16_t(depth - 1));
        else
            draw_level(q, difference(p, q), int16_t(depth - 1), generator);
        q = p;
    }
}

}  // namespace

void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    if (depth == split_depth) {  // a piece for the drawing threads; it begins with a pen move
        draw_elsewhere([=] { draw_generator_curve(x1, y1, x2, y2, depth); });
        return;
    }
    const float_pair start = {x1, y1}, d = difference(float_pair{x2, y2}, start);
    if (depth == 0) {
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        return;
    }
    if (depth == 1) {
        draw_pieces(start, d);
        return;
    }
    generator_lanes generator[generator_size];
    for (int i = 1; i <= segment_count; ++i)
        generator[i] = {double_pair{generator_x[i], generator_x[i]}, double_pair{generator_y[i], generator_y[i]}};
    draw_level(start, d, depth, generator);
}
