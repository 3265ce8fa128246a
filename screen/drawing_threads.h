#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>

// A figure drawn on the threads the platform allows (platform/dialogue.h), or where
// it leaves the count open on as many as the figure is worth, up to one a CPU, with the
// pixels of one thread. The recursion is entered as usual; at the depth split_depth its
// calls are kept instead of made, as pieces, and each piece is later made whole on one of
// the drawing threads with the pen that the call found, so it makes exactly the line calls
// it would have made, in order. Where the order matters (an SVG) the pieces are written in
// call order. A small figure is not split.

// The depth whose calls are pieces; no_split (no 16-bit depth) while nothing is split.
constexpr int no_split = INT_MIN;
extern int split_depth;

// A new piece, made by make(arguments), with this thread's pen, which is then moved to (x, y);
// returns the room for its arguments, 32 bytes. Out of line, so that the recursions' own
// calls stay small enough to be inlined.
void* new_piece(void (*make)(const void* arguments), float x, float y);

// The recursion's offer: at the split depth keeps `call` as a piece, moves this thread's
// pen to (x, y), where a call that ends with a line to it leaves it, and returns true;
// elsewhere false, and the caller draws. A call that begins with a pen move may give any point.
template <class Call>
bool drawn_elsewhere(int16_t depth, float x, float y, const Call& call) {
    if (depth != split_depth) [[likely]]
        return false;
    static_assert(std::is_trivially_copyable_v<Call> && sizeof(Call) <= 32 && alignof(Call) <= 8,
                  "a piece is a call whose arguments are a few plain values");
    const auto make = [](const void* arguments) { (*std::launder(static_cast<const Call*>(arguments)))(); };
    new (new_piece(make, x, y)) Call(call);
    return true;
}

// The deepest figure that draw_figure can draw: any 16-bit depth where a thread is made
// with the stack it needs, else as deep as this thread's stack holds.
int16_t deepest_figure();

// Draws the figure that `figure` lays out at `depth` with `top_calls` calls of the recursion
// at that depth (a polygon's edges), whose size in lines at each depth is lines(depth), on
// a thread whose stack holds the recursion at any depth, whatever the system's stack limit.
// Every line is made on the platform when it returns, the pen's runs too.
void draw_figure(int16_t depth, int top_calls, int64_t (*lines)(int16_t depth), const std::function<void()>& figure);
