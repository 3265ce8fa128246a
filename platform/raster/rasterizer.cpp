#include "platform/raster/rasterizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define SELFSIM_SSE2_LANES 1
#endif

// The Bresenham walk in closed form, the clipping and the runs in vector lanes are argued
// in docs/design.md, "The rasteriser".

namespace {

struct walk {
    int major, minor;  // M >= m >= 0, M > 0
    ptrdiff_t major_step, minor_step;  // index steps in the framebuffer
};

struct position {
    ptrdiff_t index;
    int64_t E;  // 2 e - M - 1: negative when the next step moves the minor axis too
};

// The walk at major step k, from the index of the first end (which may be off the screen).
position at(const walk& w, ptrdiff_t origin, int64_t k) {
    const int64_t M = w.major, m = w.minor, n = (2 * m * k + M) / (2 * M);
    return {ptrdiff_t(origin + k * w.major_step + n * w.minor_step), 2 * (M * (n + 1) - m * (k + 1)) - M - 1};
}

// Lights the pixels of major steps first to last, all of them on the screen. Without a
// branch in the steps: where the minor axis moves follows no pattern that a branch
// predictor could learn.
void draw_steps(uint8_t* pixels, const walk& w, ptrdiff_t origin, int64_t first, int64_t last, uint8_t colour) {
    const int64_t twice_major = 2 * int64_t(w.major), twice_minor = 2 * int64_t(w.minor);
    int64_t count = last - first + 1;
    position p = at(w, origin, first);
#ifdef SELFSIM_SSE2_LANES
    // Four quarters of the run in the four lanes of a vector, each a walk of its own. Every
    // index fits 32 bits: the framebuffer is below 2^31 pixels.
    constexpr int64_t shortest_split = 128;  // pixels; below, setting up the lanes costs more
    if (count >= shortest_split) {
        const int64_t quarter = count / 4;
        const position p0 = p, p1 = at(w, origin, first + quarter), p2 = at(w, origin, first + 2 * quarter),
                       p3 = at(w, origin, first + 3 * quarter);
        __m128i index = _mm_set_epi32(int(p3.index), int(p2.index), int(p1.index), int(p0.index));
        __m128i E = _mm_set_epi32(int(p3.E), int(p2.E), int(p1.E), int(p0.E));
        const __m128i major_step = _mm_set1_epi32(int(w.major_step)), minor_step = _mm_set1_epi32(int(w.minor_step));
        const __m128i add_if_minor = _mm_set1_epi32(int(twice_major)), sub_always = _mm_set1_epi32(int(twice_minor));
        for (int64_t k = 0; k < quarter; ++k) {
            const int64_t low = _mm_cvtsi128_si64(index), high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index));
            store_pixel(&pixels[int32_t(low)], colour);
            store_pixel(&pixels[low >> 32], colour);
            store_pixel(&pixels[int32_t(high)], colour);
            store_pixel(&pixels[high >> 32], colour);
            const __m128i minor_too = _mm_srai_epi32(E, 31);  // all ones where E < 0
            E = _mm_sub_epi32(_mm_add_epi32(E, _mm_and_si128(add_if_minor, minor_too)), sub_always);
            index = _mm_add_epi32(_mm_add_epi32(index, major_step), _mm_and_si128(minor_step, minor_too));
        }
        count -= 4 * quarter;
        // The last lane ends where the rest of the run begins.
        p = {_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 3)), _mm_cvtsi128_si32(_mm_shuffle_epi32(E, 3))};
    }
#endif
    for (; count > 0; --count) {
        store_pixel(&pixels[p.index], colour);
        const int64_t minor_too = p.E >> 63;  // all ones where E < 0
        p.E += (twice_major & minor_too) - twice_minor;
        p.index += w.major_step + (w.minor_step & minor_too);
    }
}

// The major steps k in [0, length] at which v0 + s k lies in [0, limit), s = +-1.
void on_axis(int v0, int s, int length, int limit, int64_t& lo, int64_t& hi) {
    lo = std::max<int64_t>(0, s > 0 ? -int64_t(v0) : int64_t(v0) - (limit - 1));
    hi = std::min<int64_t>(length, s > 0 ? int64_t(limit) - 1 - v0 : v0);
}

int64_t floor_div(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }  // d > 0

// Narrows [lo, hi] to the major steps whose minor offset n(k) lies in [nlo, nhi]:
// n(k) >= N  <=>  2 m k >= 2 M N - M,  and  n(k) <= N  <=>  2 m k < 2 M N + M.
void by_minor(const walk& w, int64_t nlo, int64_t nhi, int64_t& lo, int64_t& hi) {
    const int64_t M = w.major, m = w.minor;
    if (m == 0) {
        if (nlo > 0 || nhi < 0) hi = lo - 1;
        return;
    }
    lo = std::max(lo, -floor_div(M - 2 * M * nlo, 2 * m));
    hi = std::min(hi, floor_div(2 * M * nhi + M - 1, 2 * m));
}

// Offsets of the pixels of every walk of at most 3 steps, by (dx + 3, dy + 3); a walk of
// fewer pixels repeats its last one.
struct short_walk {
    std::array<int8_t, 4> x, y;
};

constexpr std::array<std::array<short_walk, 7>, 7> short_walks = [] {
    std::array<std::array<short_walk, 7>, 7> table{};
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            short_walk& s = table[size_t(dx + 3)][size_t(dy + 3)];
            const int a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy, sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
            int x = 0, y = 0, err = a - b;
            for (size_t i = 0; i < 4; ++i) {
                s.x[i] = int8_t(x), s.y[i] = int8_t(y);
                if (x == dx && y == dy) continue;
                const int e2 = 2 * err;
                if (e2 >= -b) err -= b, x += sx;
                if (e2 <= a) err += a, y += sy;
            }
        }
    return table;
}();

// Every line but those of no length and those of one step on the screen: walks of at most
// 3 steps from the table, the rest walked in closed form and clipped. Kept out of draw_line
// so that the two commonest kinds in a deep figure pay for no more than they use.
// No stack protector (-fstack-protector-strong): its only arrays hold four entries each,
// written at the fixed indices 0 to 3, and the canary would add some 7 instructions to
// every line drawn here.
[[gnu::noinline]] __attribute__((no_stack_protector)) void draw_general_line(framebuffer& fb, int x1, int y1, int x2,
                                                                             int y2, uint8_t colour) {
    const int width = fb.width, height = fb.height;
    const int dx = x2 - x1, dy = y2 - y1;
    if (unsigned(dx + 3) <= 6 && unsigned(dy + 3) <= 6 && unsigned(x1) < unsigned(width) &&
        unsigned(x2) < unsigned(width) && unsigned(y1) < unsigned(height) && unsigned(y2) < unsigned(height)) {
        // A copy, read whole before the stores, which the compiler must assume may alias it.
        const short_walk s = short_walks[size_t(dx + 3)][size_t(dy + 3)];
        uint8_t* start = fb.pixels.data() + ptrdiff_t(y1) * width + x1;
        ptrdiff_t offset[4];
        for (size_t i = 0; i < 4; ++i) offset[i] = ptrdiff_t(s.y[i]) * width + s.x[i];
        for (const ptrdiff_t o : offset) store_pixel(&start[o], colour);
        return;
    }
    const int a = std::abs(dx), b = std::abs(dy), sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const ptrdiff_t step_x = sx, step_y = ptrdiff_t(sy) * width, origin = ptrdiff_t(y1) * width + x1;
    int64_t xlo, xhi, ylo, yhi;
    on_axis(x1, sx, a, width, xlo, xhi);
    on_axis(y1, sy, b, height, ylo, yhi);
    if (xlo > xhi || ylo > yhi) return;  // wholly beside the screen on one side
    const bool x_major = a >= b;
    const walk w = x_major ? walk{a, b, step_x, step_y} : walk{b, a, step_y, step_x};
    int64_t first = x_major ? xlo : ylo, last = x_major ? xhi : yhi;
    if (x_major)
        by_minor(w, ylo, yhi, first, last);
    else
        by_minor(w, xlo, xhi, first, last);
    // M > 0: a line of no length is on the screen, and drawn by draw_line, or passed over.
    if (first <= last) draw_steps(fb.pixels.data(), w, origin, first, last, colour);
}

}  // namespace

void draw_line(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour) {
    const unsigned width = unsigned(fb.width), height = unsigned(fb.height);
    uint8_t* pixels = fb.pixels.data();
    if (x1 == x2 && y1 == y2) {
        // A line of no length, most lines of a deep figure: its one pixel, or none off the screen.
        if (unsigned(x1) < width && unsigned(y1) < height) store_pixel(&pixels[unsigned(y1) * width + unsigned(x1)], colour);
        return;
    }
    if (unsigned(x2 - x1 + 1) <= 2 && unsigned(y2 - y1 + 1) <= 2 && unsigned(x1) < width && unsigned(x2) < width &&
        unsigned(y1) < height && unsigned(y2) < height) {
        // One step, to a neighbour: the two ends are the whole line.
        store_pixel(&pixels[unsigned(y1) * width + unsigned(x1)], colour);
        store_pixel(&pixels[unsigned(y2) * width + unsigned(x2)], colour);
        return;
    }
    draw_general_line(fb, x1, y1, x2, y2, colour);
}
