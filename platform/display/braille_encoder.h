#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/framebuffer.h"

// The framebuffer fitted to a text screen whose cells hold 2 x 4 dots each. A cell is
// taken to be twice as high as wide, so a dot is square and the figure keeps its
// proportions; the picture is as large as fits, but never has more dots than the
// framebuffer has pixels, and is centred. A dot is lit when any pixel under it is lit
// (not colour 0). The grid holds the picture's cells alone, so its size follows the
// framebuffer's, however large the screen.
struct dot_grid {
    int left, top;  // the screen cell of the picture's top left cell
    int columns, rows;  // the picture's cells
    // columns * rows, row after row: the dots of a cell as the bits of its braille
    // pattern U+2800 + bits (bit 0 dot 1 at the top left ... bit 7 dot 8 at the bottom right)
    std::vector<uint8_t> cells;
    uint8_t at(int column, int row) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
};

// columns, rows >= 1: the screen's cells
dot_grid fit_dots(const framebuffer& fb, int columns, int rows);

// How a cell is written: its braille pattern in UTF-8, or for a terminal without UTF-8
// one ASCII character for its upper and lower halves (' ', '\'', '.', ':').
enum class cell_glyphs { braille, ascii };

// Appends the text of one row of the picture, every cell one character wide; a cell
// without dots is a space.
void append_row(std::string& out, const dot_grid& grid, int row, cell_glyphs glyphs);
