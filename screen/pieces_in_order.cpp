#include "screen/pieces_in_order.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/files/svg_writer.h"
#include "platform/graphics.h"

namespace {

// Pieces drawn and not yet written, a drawing thread: enough that the threads seldom wait
// for the file while a piece of uneven length is written.
constexpr size_t slots_per_thread = 2;

// The numbers by which a slot is handed between threads lie on a cache line apart from
// the piece that the drawing thread writes to. They are 32-bit (a figure has fewer pieces
// than lines, at most 10^9), which a thread waits on in the system's own way.
struct alignas(64) slot {
    svg_piece lines;
    alignas(64) std::atomic<uint32_t> drawn = UINT32_MAX;  // the piece whose lines it holds, once drawn
    std::atomic<uint32_t> free_for = 0;  // the piece that may be drawn into it next
};

bool keeping = false;
svg_piece kept_lines;  // the keeping thread's own: part i before piece i, the last part after all
// Kept to the program's end: a drawing thread may still be notifying its slot when the
// last piece is written.
std::unique_ptr<slot[]> slots;
uint32_t slot_count, piece_count;
void (*draw_piece)(size_t);
struct alignas(64) counter {
    std::atomic<uint32_t> value;
};
counter next_piece;

// Piece i into slot i % slot_count, once the piece before it there is written.
void draw_into_slot(uint32_t i) {
    slot& s = slots[i % slot_count];
    for (uint32_t v; (v = s.free_for.load(std::memory_order_acquire)) != i;) s.free_for.wait(v);
    s.lines.clear();
    record_lines_in(&s.lines);
    draw_piece(i);
    record_lines_in(nullptr);
    s.drawn.store(i, std::memory_order_release);
    s.drawn.notify_one();
}

}  // namespace

void begin_pieces_in_order(int threads) {
    slot_count = uint32_t(slots_per_thread * size_t(threads));
    slots = std::make_unique<slot[]>(slot_count);
    for (uint32_t i = 0; i < slot_count; ++i) slots[i].free_for.store(i, std::memory_order_relaxed);
    kept_lines.clear();
    record_lines_in(&kept_lines);
    keeping = true;
}

void piece_kept_in_order() {
    if (keeping) kept_lines.end_part();
}

void end_pieces_in_order(size_t count, void (*draw)(size_t)) {
    record_lines_in(nullptr);
    keeping = false;
    piece_count = uint32_t(count);
    draw_piece = draw;
    next_piece.value.store(0, std::memory_order_relaxed);
}

void draw_pieces_in_order() {
    for (uint32_t i; (i = next_piece.value.fetch_add(1, std::memory_order_relaxed)) < piece_count;) draw_into_slot(i);
}

void write_pieces_in_order() {
    for (uint32_t i = 0; i < piece_count; ++i) {
        write_recorded(kept_lines, i);
        slot& s = slots[i % slot_count];
        for (uint32_t held; (held = s.drawn.load(std::memory_order_acquire)) != i;) {
            if (uint32_t untaken = i; next_piece.value.compare_exchange_strong(untaken, i + 1, std::memory_order_relaxed))
                draw_into_slot(i);
            else
                s.drawn.wait(held, std::memory_order_acquire);
        }
        write_recorded(s.lines, 0);
        s.free_for.store(i + slot_count, std::memory_order_release);
        s.free_for.notify_one();
    }
    write_recorded(kept_lines, piece_count);
}
