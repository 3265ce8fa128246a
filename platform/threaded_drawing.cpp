#include "platform/dialogue.h"

#include <cstdio>
#include <string>

#include "platform/graphics_state.h"

constinit thread_local svg_piece* recording = nullptr;

int drawing_threads() { return settings().threads; }

void give_up_drawing(const std::string& reason) {
    graphics.shown_on.reset();
    std::fputs((reason + "\n").c_str(), stderr);
    end_program(1);
}

bool lines_in_call_order() { return graphics.route == line_route::recorded; }

// On cache lines of its own: the thread that draws into it writes to it with every line.
struct alignas(64) line_record {
    svg_piece lines;
};

line_record* new_line_record() { return new line_record; }

void delete_line_record(line_record* record) { delete record; }

void record_lines_in(line_record* record) {
    if (record) record->lines.clear();
    recording = record ? &record->lines : nullptr;
}

void end_record_part() { recording->end_part(); }

void write_recorded(const line_record& record, size_t part) { graphics.svg->write(record.lines, part); }
