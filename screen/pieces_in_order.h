#pragma once
#include <cstddef>

// The pieces of a figure whose lines keep their call order (an SVG; screen/split_drawing.h).
// Each piece is drawn on a drawing thread into a record of its own, and the thread that
// kept the pieces writes the records in call order, with its own lines between them, while
// the others go on. A few pieces a thread at most are drawn ahead of the file, so that
// memory stays bounded however large the figure.

// On the thread that keeps the pieces, before the first: `threads` will draw them, and the
// lines this thread draws are recorded.
void begin_pieces_in_order(int threads);
// A piece was kept: this thread's lines from now on come after it.
void piece_kept_in_order();
// After the last: `count` pieces, piece i drawn by draw(i).
void end_pieces_in_order(size_t count, void (*draw)(size_t));
// On each drawing thread: draws the next piece not taken, in call order, until none is left.
void draw_pieces_in_order();
// On the thread that kept them: writes everything in call order, drawing a piece itself
// where no other thread has taken it yet; returns once all is written.
void write_pieces_in_order();
