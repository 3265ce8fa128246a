#include "gencurve/generator_curve.h"

#include "screen/world.h"

int16_t segment_count = 0;
float generator_x[generator_size];
float generator_y[generator_size];

void draw_generator_curve(float x1, float y1, float x2, float y2, int16_t depth) {
    using extended = long double;
    const float dx = float(extended(x2) - x1);
    const float dy = float(extended(y2) - y1);
    if (depth == 0) {
        world_moveto(x1, y1);
        world_lineto(x2, y2);
        return;
    }
    float px = x1, py = y1;
    for (int i = 1; i <= segment_count; ++i) {
        const float qx = px, qy = py;
        // P1 + u*d + v*n, n = d turned left, each coordinate rounded once to float
        px = float((extended(generator_x[i]) * dx + x1) - extended(generator_y[i]) * dy);
        py = float((extended(generator_x[i]) * dy + y1) + extended(generator_y[i]) * dx);
        draw_generator_curve(qx, qy, px, py, int16_t(depth - 1));
    }
}
