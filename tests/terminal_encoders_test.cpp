#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/braille_encoder.h"
#include "platform/display/sixel_encoder.h"
#include "platform/display/terminal_reply.h"
#include "tests/sixel_decoder.h"

namespace {

// A framebuffer drawn as text, a row a string: '.' colour 0, 'w' 15, 'r' 4, 'b' 9.
framebuffer from_art(const std::vector<std::string>& art) {
    framebuffer fb(int(art[0].size()), int(art.size()));
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            const char c = art[size_t(y)][size_t(x)];
            fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)] = c == 'w' ? 15 : c == 'r' ? 4 : c == 'b' ? 9 : 0;
        }
    return fb;
}

// The screen's rows, the picture at its place among spaces.
std::vector<std::string> rows_of(const framebuffer& fb, int columns, int rows, cell_glyphs glyphs) {
    const dot_grid grid = fit_dots(fb, columns, rows);
    std::vector<std::string> text(size_t(rows), std::string(size_t(columns), ' '));
    for (int r = 0; r < grid.rows; ++r) {
        std::string row;
        append_row(row, grid, r, glyphs);
        std::string& line = text[size_t(grid.top + r)];
        line = line.substr(0, size_t(grid.left)) + row + std::string(size_t(columns - grid.left - grid.columns), ' ');
    }
    return text;
}

// An F with a tail, 6 x 8: no symmetry, so a flipped axis or a swapped dot bit shows.
const std::vector<std::string> f_art = {
    "ww....", "w.....", "www...", "w.....", "w....w", "......", ".....w", "....ww",
};

TEST(braille_encoder, dots_light_where_any_pixel_under_them_is_lit) {
    const struct {
        const char* name;
        std::vector<std::string> art;
        int columns, rows;
        std::vector<std::string> braille, ascii;
    } cases[] = {
        {"one_dot_a_pixel", f_art, 3, 2, {"\u286f\u2804 ", "\u2801 \u28e8"}, {":. ", "' :"}},
        // Height bound: a dot is 2 x 2 pixels, the 2-cell picture centred in 5 columns.
        {"halved_and_centred", f_art, 5, 1, {" \u2817\u2844  "}, {" :.  "}},
        // 2/3 dot a pixel: pixel 1 lies under both dots of the row, pixel row 0 under dot row 0 only.
        {"pixel_across_two_dots", {".w.", "..."}, 1, 1, {"\u2809"}, {"'"}},
        // Never more dots than pixels: one dot a pixel however large the screen.
        {"never_finer_than_the_pixels", {".w", ".."}, 4, 2, {" \u2808  ", "    "}, {" '  ", "    "}},
    };
    for (const auto& c : cases) {
        const framebuffer fb = from_art(c.art);
        EXPECT_EQ(rows_of(fb, c.columns, c.rows, cell_glyphs::braille), c.braille) << c.name;
        EXPECT_EQ(rows_of(fb, c.columns, c.rows, cell_glyphs::ascii), c.ascii) << c.name;
    }
}

// A fully lit framebuffer shows where the picture lies: its proportions kept, centred.
TEST(braille_encoder, the_picture_is_as_large_as_fits_and_centred) {
    const struct {
        int width, height, columns, rows;
        int left, top, picture_columns, picture_rows;
        uint8_t bottom_cells;  // the dots of the picture's bottom left cell
    } cases[] = {
        {640, 480, 120, 40, 6, 0, 107, 40, 0xff},   // height bound: 213.3 dots across, 107 cells
        {640, 480, 40, 40, 0, 12, 40, 15, 0xff},    // width bound: 80 x 60 dots
        {1920, 1080, 120, 40, 0, 3, 120, 34, 0x3f},  // 135 dots down: the last row of cells 3 dots high
        {2, 32767, 3, 2, 1, 0, 1, 2, 0x47},         // 1 dot across, the left half of a cell
        {640, 480, 2000, 1000, 840, 440, 320, 120, 0xff},  // one dot a pixel on a screen of more
    };
    for (const auto& c : cases) {
        framebuffer fb(c.width, c.height);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 15);
        const dot_grid grid = fit_dots(fb, c.columns, c.rows);
        int left = c.columns, top = c.rows, right = -1, bottom = -1;
        for (int r = 0; r < grid.rows; ++r)
            for (int col = 0; col < grid.columns; ++col)
                if (grid.at(col, r)) {
                    left = std::min(left, grid.left + col), right = std::max(right, grid.left + col);
                    top = std::min(top, grid.top + r), bottom = std::max(bottom, grid.top + r);
                }
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.columns) + "x" + std::to_string(c.rows);
        EXPECT_EQ(left, c.left) << name;
        EXPECT_EQ(top, c.top) << name;
        EXPECT_EQ(right - left + 1, c.picture_columns) << name;
        EXPECT_EQ(bottom - top + 1, c.picture_rows) << name;
        EXPECT_EQ(grid.at(left - grid.left, bottom - grid.top), c.bottom_cells) << name;
        // The grid holds the picture alone, whatever the screen's size.
        EXPECT_EQ(grid.columns, c.picture_columns) << name;
        EXPECT_EQ(grid.rows, c.picture_rows) << name;
    }
}

// Percent colours come back within 1%.
bool close_colours(int64_t a, int64_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 3) return false;
    return a >= 0 && b >= 0;
}

void expect_image(const framebuffer& fb, int factor, const std::vector<std::string>& expected_art) {
    std::string sixel;
    append_sixel(sixel, fb, factor);
    const sixel_image image = decode_sixel(sixel);
    ASSERT_EQ(image.error, "") << sixel;
    const framebuffer expected = from_art(expected_art);
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            EXPECT_TRUE(close_colours(image.at(x, y), palette[expected.at(x, y)]))
                << "factor " << factor << " pixel " << x << ',' << y;
}

// 7 x 13: an odd width, two bands of six rows and one of a single row, three colours.
const std::vector<std::string> banded_art = {
    "wwwwww.", "w......", "w......", "wwww...", "w......", "w....r.", "w......",
    "w......", "w.....b", ".......", ".......", "r......", "......w",
};

TEST(sixel_encoder, decodes_to_the_framebuffer_pixel_by_pixel) {
    const framebuffer fb = from_art(banded_art);
    expect_image(fb, 1, banded_art);
    // Each 2 x 2 block takes its highest colour number: white over blue over red over black.
    expect_image(fb, 2, {"www.", "ww..", "w.r.", "w...", "w..b", "r...", "...w"});
    expect_image(fb, 7, {"w", "w"});
}

TEST(sixel_encoder, long_runs_are_repeated_not_spelt_out) {
    framebuffer wide(300, 7);
    std::fill_n(wide.pixels.begin() + 3 * 300 + 5, 290, 15);
    std::vector<std::string> art(7, std::string(300, '.'));
    std::fill_n(art[3].begin() + 5, 290, 'w');
    expect_image(wide, 1, art);
    std::string sixel;
    append_sixel(sixel, wide, 1);
    EXPECT_LT(sixel.size(), 100u) << sixel;

    const framebuffer black(640, 480);
    sixel.clear();
    append_sixel(sixel, black, 1);
    EXPECT_LT(sixel.size(), 1000u);
}

TEST(sixel_encoder, scale_is_the_smallest_factor_that_fits) {
    const struct { int width, height, room_width, room_height, factor; } cases[] = {
        {640, 480, 640, 480, 1}, {640, 480, 1920, 1040, 1}, {640, 480, 639, 480, 2},
        {640, 480, 1000, 239, 3}, {7, 13, 3, 5, 3},        {7, 13, 1, 1, 13},
        {640, 480, 0, 480, 0},   {640, 480, 800, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sixel_scale(framebuffer(c.width, c.height), c.room_width, c.room_height), c.factor)
            << c.width << 'x' << c.height << " in " << c.room_width << 'x' << c.room_height;
}

TEST(terminal_reply, reads_the_device_attributes_and_the_cell_size) {
    const struct { const char* name; std::string bytes; bool complete, sixel; int cell_width, cell_height; } cases[] = {
        {"nothing_yet", "", false, false, 0, 0},
        {"sixel_listed", "\x1b[?62;4;22c", true, true, 0, 0},
        {"no_sixel", "\x1b[?1;2c", true, false, 0, 0},
        {"fourteen_is_not_four", "\x1b[?64;14;22;44c", true, false, 0, 0},
        {"cell_size_then_attributes", "\x1b[6;20;10t\x1b[?63;1;4c", true, true, 10, 20},
        {"keys_typed_ahead", "q\x1b[A\x1b[?65;1;4c", true, true, 0, 0},
        {"cut_short", "\x1b[6;20;10t\x1b[?62;4", false, false, 10, 20},
        {"our_query_echoed", "\x1b[16t\x1b[c", false, false, 0, 0},
        {"text_area_size_is_not_the_cell", "\x1b[4;600;800t\x1b[?6c", true, false, 0, 0},
        // Numbers no terminal's cell has count as no answer, whatever the screen's width.
        {"cell_of_millions_of_pixels", "\x1b[6;9999999;9999999t\x1b[?62;4c", true, true, 0, 0},
        {"cell_of_no_pixels", "\x1b[6;0;10t\x1b[?62;4c", true, true, 0, 0},
        {"largest_cell", "\x1b[6;1024;1024t\x1b[?62;4c", true, true, 1024, 1024},
    };
    for (const auto& c : cases) {
        const terminal_reply r = parse_terminal_reply(c.bytes);
        EXPECT_EQ(r.complete, c.complete) << c.name;
        EXPECT_EQ(r.sixel, c.sixel) << c.name;
        EXPECT_EQ(r.cell_width, c.cell_width) << c.name;
        EXPECT_EQ(r.cell_height, c.cell_height) << c.name;
    }
}

}  // namespace
