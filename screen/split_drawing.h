#pragma once
#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>

// A figure drawn on the threads the platform allows (drawing_threads()), or where it
// leaves the count open on as many as the figure is worth, up to one a CPU; with the
// pixels of one thread. The recursion is entered as usual; at the depth split_depth it hands each
// call to draw_elsewhere() instead of making it. Each such call, a piece, is later made
// whole by one of the drawing threads, with its own pen set as the call found it, so it
// makes exactly the line calls it would have made in order. Lines on a framebuffer do not
// depend on the order in which they are drawn; where the order matters (an SVG), the
// pieces are written in call order (screen/pieces_in_order.h). A small figure is not split.

// The depth whose calls are pieces; no_split (no 16-bit depth) while nothing is split.
constexpr int no_split = INT_MIN;
extern int split_depth;

// A call kept whole, its arguments as bytes: a figure keeps thousands, with no allocation each.
struct piece_call {
    void (*make)(const void* arguments);
    alignas(8) unsigned char arguments[32];
};
void keep_piece(const piece_call& call);

// Keeps the call as a piece, with this thread's pen. The pen is left as it is: the caller
// moves it where the piece would leave it if what follows draws from it.
template <class Call>
void draw_elsewhere(const Call& call) {
    static_assert(std::is_trivially_copyable_v<Call> && sizeof(Call) <= sizeof(piece_call::arguments) &&
                      alignof(Call) <= alignof(piece_call),
                  "a piece is a call whose arguments are a few plain values");
    piece_call kept;
    kept.make = [](const void* arguments) { (*std::launder(static_cast<const Call*>(arguments)))(); };
    new (kept.arguments) Call(call);
    keep_piece(kept);
}

// Draws the figure that `figure` lays out, which enters the recursion at `depth` for each
// edge of its base; each call of the recursion above depth 1 makes `branching` calls one
// level down, and the figure has about `lines` lines. On a thread whose stack holds the
// recursion at any depth, whatever the system's stack limit.
void draw_figure(int16_t depth, int branching, int64_t lines, const std::function<void()>& figure);
