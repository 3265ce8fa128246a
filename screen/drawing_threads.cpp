#include "screen/drawing_threads.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogue.h"
#include "screen/world.h"

int split_depth = no_split;

namespace {

// Figures of fewer lines are drawn faster on one thread than the others take to start;
// unless SELFSIM_THREADS says otherwise, a figure gets a thread for each such share of its
// lines, as many as there are CPUs (a thread costs a few tenths of a millisecond of CPU).
constexpr int64_t least_split_lines = 1 << 16;
// Pieces a thread for each edge of the base, so that the threads end close together: the
// last pieces taken are a small part of each thread's work.
constexpr int pieces_per_thread = 32;
// Where the lines keep their call order, fewer and longer pieces, as each is handed over
// twice; yet at most about this many lines a piece, so that those drawn ahead of the file
// stay small. Two pieces a thread at most are drawn and not yet written.
constexpr int pieces_per_thread_in_order = 2;
constexpr double most_lines_in_order = 1 << 16;
constexpr size_t records_per_thread = 2;

// The stack a thread needs for `levels` levels of the recursion: a megabyte for the
// program's and the platform's own calls (a display shown from the drawing), and a frame
// a level, up to about 290 bytes as measured, 450 under the sanitizers, with room to
// spare. The stack is reserved, and only what is used is ever touched.
#ifdef SELFSIM_SANITIZED
constexpr size_t bytes_per_level = 2048;
#else
constexpr size_t bytes_per_level = 512;
#endif
constexpr size_t stack_for_calls = size_t(1) << 20;

size_t stack_for(int levels) { return stack_for_calls + size_t(std::max(levels, 0)) * bytes_per_level; }

// A call kept whole, its arguments as bytes: a figure keeps thousands, with no allocation each.
struct piece {
    void (*make)(const void* arguments);
    alignas(8) unsigned char arguments[32];
    pen_state pen;
};
std::vector<piece> pieces;

void draw_piece(size_t i) {
    set_pen(pieces[i].pen);
    pieces[i].make(pieces[i].arguments);
}

// Pieces next to each other in call order draw next to each other on the screen; those
// drawn at the same time are taken from rows of pieces far apart, so that the threads
// seldom store into the same cache line.
void draw_pieces(crew& drawing) {
    const size_t rows = size_t(drawing.threads()), per_row = (pieces.size() + rows - 1) / rows;
    drawing.run(rows * per_row, [per_row, rows](size_t turn, int) {
        if (const size_t i = turn % rows * per_row + turn / rows; i < pieces.size()) draw_piece(i);
    });
}

// Lines kept in call order: the keeping thread's own, part i before piece i and the last
// part after all, and each piece drawn into a record of its own, written by this thread.
struct record_deleter {
    void operator()(line_record* record) const { delete_line_record(record); }
};
using owned_record = std::unique_ptr<line_record, record_deleter>;
owned_record kept_lines;  // while the pieces are kept, where the lines keep their call order

void draw_pieces_in_order(crew& drawing) {
    const size_t count = records_per_thread * size_t(drawing.threads());
    std::vector<owned_record> records;
    for (size_t i = 0; i < count; ++i) records.emplace_back(new_line_record());
    drawing.run_in_order(
        pieces.size(), count,
        [&](size_t i, int) {
            record_lines_in(records[i % count].get());
            draw_piece(i);
            record_lines_in(nullptr);
        },
        [&](size_t i) {
            write_recorded(*kept_lines, i);
            write_recorded(*records[i % count], 0);
            return true;
        });
    write_recorded(*kept_lines, pieces.size());
}

// The depth whose calls become the pieces: enough levels down from the top for
// `least_pieces` of them, and no lower than 1.
int split_depth_for(int16_t depth, int64_t (*lines)(int16_t), double least_pieces) {
    int split = depth;
    while (split > 1 && double(lines(depth)) / double(lines(int16_t(split))) < least_pieces) --split;
    return split;
}

// Runs `figure` with a stack for `depth` levels, or gives the drawing up: the recursion
// would overflow this thread's stack.
void run_with_stack_for(int16_t depth, const std::function<void()>& figure) {
    if (run_with_stack(stack_for(depth), figure)) return;
    const std::string why = error_text(errno);
    give_up_drawing(say("Ошибка: не хватает стека для глубины ") + std::to_string(depth) +
                    say(": поток с большим стеком не создаётся (") + why + say("), а стек программы ограничен ") +
                    std::to_string(stack_limit() >> 10) + say(" КБ (ulimit -s)."));
}

// The threads for a figure of `lines` lines.
int threads_for(int64_t lines) {
    if (const int chosen = drawing_threads(); chosen > 0) return chosen;
    return int(std::clamp<int64_t>(lines / least_split_lines, 1, usable_cpus()));
}

}  // namespace

void* new_piece(void (*make)(const void*), float x, float y) {
    piece& kept = pieces.emplace_back();
    kept.make = make;
    kept.pen = current_pen();
    if (kept_lines) end_record_part();
    world_moveto(x, y);
    return kept.arguments;
}

void draw_figure(int16_t depth, int64_t (*lines)(int16_t), const std::function<void()>& figure) {
    const int64_t total = lines(depth);
    const int threads = threads_for(total);
    if (threads == 1 || total < least_split_lines) {
        run_with_stack_for(depth, figure);
        return;
    }
    run_with_stack_for(depth, [&] {
        // The levels above the pieces are drawn here, in call order, the pieces kept.
        const bool in_order = lines_in_call_order();
        const double least_pieces = double(in_order ? pieces_per_thread_in_order : pieces_per_thread) * threads;
        const int piece_depth = split_depth_for(
            depth, lines, in_order ? std::max(least_pieces, double(total) / most_lines_in_order) : least_pieces);
        crew drawing(threads, stack_for(piece_depth));
        // Room for most figures' pieces at once: they are seldom moved once kept.
        pieces.reserve(std::min(size_t(least_pieces) * 16, size_t(1) << 16));
        if (in_order) {
            kept_lines.reset(new_line_record());
            record_lines_in(kept_lines.get());
        }
        split_depth = piece_depth;
        figure();
        split_depth = no_split;  // a piece makes its own call then
        if (in_order) {
            record_lines_in(nullptr);
            draw_pieces_in_order(drawing);
            kept_lines.reset();
        } else {
            draw_pieces(drawing);
        }
        pieces.clear();
    });
}
