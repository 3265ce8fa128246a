#pragma once
#include <cstddef>
#include <string>

// What the dialogue and the drawing threads take from the platform beside the graphics
// calls of platform/graphics.h: the texts and the console that writes them, the one way
// to end, the threads; and what drawing a figure on several threads needs of the graphics
// (platform/threaded_drawing.cpp).
#include "platform/base/codepage.h"  // cp866: a text of code page 866, written in UTF-8
#include "platform/base/terminal_text.h"  // say: a message in the terminal's encoding
#include "platform/base/threads.h"  // the threads facility: crew, run_with_stack, usable_cpus
#include "platform/base/undo_on_exit.h"  // end_program, the one way to end
#include "platform/console/blocking_streams.h"  // make_streams_blocking
#include "platform/console/console.h"  // console_print, the dialogue's last line

// The drawing threads. How many may call line() at once, and, where the lines keep their
// call order (an SVG), records of the lines that threads draw at once, written in call order.

// How many threads may call line() at once while the figure is drawn: SELFSIM_THREADS;
// 0 where it is not set, and the caller chooses.
int drawing_threads();

// Ends the program before the figure is drawn, for a reason of the drawing's own (one
// line, in the terminal's encoding): the screen is closed first, so that the reason shows
// on the terminal given back, no file is written, and the status is 1.
[[noreturn]] void give_up_drawing(const std::string& reason);

// Whether the lines are kept in call order. Then each thread that draws at once records
// its lines in a record of its own, and one thread writes the records' parts in call order.
bool lines_in_call_order();

// Lines drawn on one thread, kept in parts, each written as if it came first.
struct line_record;
line_record* new_line_record();
void delete_line_record(line_record* record);
// This thread's lines go to `record`, emptied first, from now on; nullptr: to the file again.
void record_lines_in(line_record* record);
// This thread's lines from now on are a new part of its record.
void end_record_part();
// Writes part `part` of the record to the file, after what is written.
void write_recorded(const line_record& record, size_t part);
