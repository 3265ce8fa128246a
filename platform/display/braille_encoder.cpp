#include "platform/display/braille_encoder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int dots_across = 2, dots_down = 4;

// The braille bit of the dot at (x, y) of a cell, 0 <= x < 2, 0 <= y < 4.
constexpr uint8_t dot_bit[dots_down][dots_across] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
constexpr uint8_t upper_half = 0x01 | 0x08 | 0x02 | 0x10;

// The pixels under each dot along one axis, when `dots` dots are `pixels` long in all
// (dots / pixels dots a pixel, any ratio): dot i spans [i, i + 1) * pixels / dots, and
// every pixel that overlaps that span is under it.
struct pixel_span {
    int first, last;
};

std::vector<pixel_span> spans(int dots, int64_t numerator, int64_t denominator, int pixels) {
    std::vector<pixel_span> out(static_cast<size_t>(dots));
    for (int i = 0; i < dots; ++i) {
        const int64_t first = int64_t(i) * denominator / numerator;
        const int64_t end = (int64_t(i + 1) * denominator + numerator - 1) / numerator;
        out[size_t(i)] = {int(first), int(std::min<int64_t>(end, pixels) - 1)};
    }
    return out;
}

}  // namespace

dot_grid fit_dots(const framebuffer& fb, int columns, int rows) {
    const int64_t room_x = int64_t(columns) * dots_across, room_y = int64_t(rows) * dots_down;
    // Dots a pixel, numerator / denominator: the smaller of the two axes' ratios, and 1 at most.
    const bool width_bound = room_x * fb.height <= room_y * fb.width;
    int64_t numerator = width_bound ? room_x : room_y;
    int64_t denominator = width_bound ? fb.width : fb.height;
    if (numerator > denominator) numerator = denominator = 1;
    const int dots_x = int(std::min(room_x, (fb.width * numerator + denominator - 1) / denominator));
    const int dots_y = int(std::min(room_y, (fb.height * numerator + denominator - 1) / denominator));
    const int picture_columns = (dots_x + dots_across - 1) / dots_across;
    const int picture_rows = (dots_y + dots_down - 1) / dots_down;
    dot_grid grid{(columns - picture_columns) / 2, (rows - picture_rows) / 2, picture_columns, picture_rows,
                  std::vector<uint8_t>(size_t(picture_columns) * size_t(picture_rows), 0)};

    const std::vector<pixel_span> xs = spans(dots_x, numerator, denominator, fb.width);
    const std::vector<pixel_span> ys = spans(dots_y, numerator, denominator, fb.height);
    std::vector<uint8_t> lit(size_t(fb.width));  // per column: any pixel lit under this dot row
    for (int j = 0; j < dots_y; ++j) {
        std::fill(lit.begin(), lit.end(), 0);
        for (int y = ys[size_t(j)].first; y <= ys[size_t(j)].last; ++y) {
            for (size_t x = 0; x < lit.size(); ++x) lit[x] |= fb.at(int(x), y);
        }
        uint8_t* cells = &grid.cells[size_t(j / dots_down) * size_t(picture_columns)];
        for (int i = 0; i < dots_x; ++i) {
            const auto from = lit.begin() + xs[size_t(i)].first, to = lit.begin() + xs[size_t(i)].last + 1;
            if (std::any_of(from, to, [](uint8_t colour) { return colour != 0; }))
                cells[i / dots_across] |= dot_bit[j % dots_down][i % dots_across];
        }
    }
    return grid;
}

void append_row(std::string& out, const dot_grid& grid, int row, cell_glyphs glyphs) {
    for (int c = 0; c < grid.columns; ++c) {
        const uint8_t bits = grid.at(c, row);
        if (bits == 0) {
            out += ' ';
        } else if (glyphs == cell_glyphs::ascii) {
            const bool upper = bits & upper_half, lower = bits & ~upper_half;
            out += upper && lower ? ':' : upper ? '\'' : '.';
        } else {  // U+2800 + bits in UTF-8
            out += char(0xe2);
            out += char(0xa0 | bits >> 6);
            out += char(0x80 | (bits & 0x3f));
        }
    }
}
