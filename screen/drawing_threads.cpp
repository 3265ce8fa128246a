#include "screen/drawing_threads.h"

#include <algorithm>
#include <cmath>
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
// A thread takes the pieces a run at a time, a run of at least this many lines, so that
// taking it costs little beside drawing it: one atomic addition, and where the lines
// keep their call order, a hand-off that may wake a thread, some tens of microseconds.
constexpr int64_t least_run_lines = 1 << 10;
constexpr int64_t least_run_lines_in_order = 1 << 12;
// Pieces of fewer lines cost more to keep, hand over and write in order than they save: a
// figure whose top calls are smaller (a polygon of thousands of edges) is drawn on one thread.
constexpr double least_piece_lines = 256;
// Runs a thread, so that the threads end close together: the last runs taken are a small
// part of each thread's work; and at most about this many lines a run, a millisecond's or
// so, so that a large figure's threads end within about that of each other.
constexpr int64_t runs_per_thread = 32;
constexpr int64_t most_lines_a_run = 1 << 17;
// Where the lines keep their call order, fewer and longer runs, as each is handed over
// twice; yet at most about this many lines a run, so that those drawn ahead of the file
// stay small. Two runs a thread at most are drawn and not yet written.
constexpr int64_t runs_per_thread_in_order = 8;
constexpr int64_t most_lines_in_order = 1 << 16;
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

// The pieces are taken in runs of this many, next to each other in call order.
size_t run_length = 1;
size_t run_count() { return (pieces.size() + run_length - 1) / run_length; }
// Run `run` is the pieces from run * run_length up to this one.
size_t run_end(size_t run) { return std::min((run + 1) * run_length, pieces.size()); }

void draw_piece(size_t i) {
    set_pen(pieces[i].pen);
    pieces[i].make(pieces[i].arguments);
    draw_pen_run();  // into this piece's record, if it has one
}

// Runs next to each other in call order draw next to each other on the screen; those
// drawn at the same time are taken from rows of runs far apart, so that the threads
// seldom store into the same cache line.
void draw_pieces(crew& drawing) {
    const size_t runs = run_count(), rows = size_t(drawing.threads()), per_row = (runs + rows - 1) / rows;
    drawing.run(rows * per_row, [runs, per_row, rows](size_t turn, int) {
        if (const size_t run = turn % rows * per_row + turn / rows; run < runs)
            for (size_t i = run * run_length; i < run_end(run); ++i) draw_piece(i);
    });
}

// Lines kept in call order: the keeping thread's own, part i before piece i and the last
// part after all, and each run drawn into a record of its own, a part a piece, written by
// this thread.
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
        run_count(), count,
        [&](size_t run, int) {
            record_lines_in(records[run % count].get());
            for (size_t i = run * run_length; i < run_end(run); ++i) {
                if (i != run * run_length) end_record_part();
                draw_piece(i);
            }
            record_lines_in(nullptr);
        },
        [&](size_t run) {
            for (size_t i = run * run_length; i < run_end(run); ++i) {
                write_recorded(*kept_lines, i);
                write_recorded(*records[run % count], i - run * run_length);
            }
            return true;
        });
    write_recorded(*kept_lines, pieces.size());
}

// How a figure is split: the depth whose calls are the pieces, about how many there are,
// the pieces a run, and the threads, no more than there are runs.
struct split_plan {
    int depth;
    size_t pieces, run_length;
    int threads;
};

// A call at depth d draws lines(d) / top_calls lines. The pieces are as many as the runs
// wanted and no smaller than a run, where the figure has lines enough; at the top they are
// the figure's top calls however many (a polygon's edges), at the bottom calls at depth 1.
// Pieces smaller than a run are taken a run of them at a time.
split_plan plan_for(int16_t depth, int top_calls, int64_t (*lines)(int16_t), int threads, bool in_order) {
    const double total = double(lines(depth));
    const double least_run = double(in_order ? least_run_lines_in_order : least_run_lines);
    // In call order the loop's own bound keeps the pieces to most_lines_in_order.
    const double runs_wanted = in_order ? double(runs_per_thread_in_order * threads)
                                        : std::max(double(runs_per_thread * threads), total / most_lines_a_run);
    const auto call_lines = [&](int d) { return std::max(double(lines(int16_t(d))) / top_calls, 1.0); };
    if (call_lines(depth) < least_piece_lines) return {depth, 0, 1, 1};
    int split = depth;
    while (split > 1 && ((total / call_lines(split) < runs_wanted && call_lines(split - 1) >= least_run) ||
                         (in_order && call_lines(split) > most_lines_in_order)))
        --split;
    const double pieces = total / call_lines(split),
                 run_length = std::max(std::ceil(least_run / call_lines(split)), 1.0);
    return {split, size_t(pieces), size_t(run_length), int(std::min(double(threads), std::ceil(pieces / run_length)))};
}

// Runs `figure` with a stack for `depth` levels, or gives the drawing up: the recursion
// would overflow this thread's stack.
void run_with_stack_for(int16_t depth, const std::function<void()>& figure) {
    const refusal refused = run_with_stack(stack_for(depth), figure);
    if (refused.empty()) return;
    give_up_drawing(say("Ошибка: не хватает стека для глубины ") + std::to_string(depth) +
                    say(": поток с большим стеком не создаётся (") + refused + say("), а стек программы ограничен ") +
                    std::to_string(stack_limit() >> 10) + say(" КБ (ulimit -s)."));
}

// The threads for a figure of `lines` lines.
int threads_for(int64_t lines) {
    if (const int chosen = drawing_threads(); chosen > 0) return chosen;
    return int(std::clamp<int64_t>(lines / least_split_lines, 1, usable_cpus()));
}

}  // namespace

int16_t deepest_figure() {
    const size_t stack = largest_stack();
    if (stack < stack_for_calls) return 0;
    return int16_t(std::min<size_t>((stack - stack_for_calls) / bytes_per_level, INT16_MAX));
}

void* new_piece(void (*make)(const void*), float x, float y) {
    piece& kept = pieces.emplace_back();
    kept.make = make;
    kept.pen = current_pen();
    if (kept_lines) end_record_part();
    world_moveto(x, y);
    return kept.arguments;
}

void draw_figure(int16_t depth, int top_calls, int64_t (*lines)(int16_t), const std::function<void()>& figure) {
    const int64_t total = lines(depth);
    const bool in_order = lines_in_call_order();
    const split_plan plan = total < least_split_lines ? split_plan{depth, 0, 1, 1}
                                                      : plan_for(depth, top_calls, lines, threads_for(total), in_order);
    if (plan.threads < 2) {
        run_with_stack_for(depth, [&] {
            figure();
            draw_pen_run();
        });
        return;
    }
    run_with_stack_for(depth, [&] {
        // The levels above the pieces are drawn here, in call order, the pieces kept.
        crew drawing(plan.threads, stack_for(plan.depth));
        run_length = plan.run_length;
        // Room for most figures' pieces at once: they are seldom moved once kept.
        pieces.reserve(std::min(plan.pieces, size_t(1) << 16));
        if (in_order) {
            kept_lines.reset(new_line_record());
            record_lines_in(kept_lines.get());
        }
        split_depth = plan.depth;
        figure();
        draw_pen_run();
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
