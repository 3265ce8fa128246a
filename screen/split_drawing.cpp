#include "screen/split_drawing.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/graphics.h"
#include "screen/pieces_in_order.h"
#include "screen/world.h"

int split_depth = no_split;

namespace {

// Figures of fewer lines are drawn faster on one thread than the others take to start;
// unless SELFSIM_THREADS says otherwise, a figure gets a thread for each such share of its
// lines, as many as there are CPUs (a thread costs a few tenths of a millisecond of CPU).
constexpr int64_t least_split_lines = 1 << 16;
// Pieces a thread, so that the threads end close together: the last pieces taken are a
// small part of each thread's work.
constexpr int pieces_per_thread = 64;
// Where the lines keep their call order, fewer and longer pieces, as each is handed over
// twice; yet at most about this many lines a piece, so that those drawn ahead of the file
// stay small.
constexpr int pieces_per_thread_in_order = 2;
constexpr double most_lines_in_order = 1 << 16;

// The stack a thread needs for `levels` levels of the recursion: a megabyte for the
// program's and the platform's own calls (a display shown from the drawing), and a frame
// a level, about 90 bytes as measured, 300 under the sanitizers, with room to spare. The
// stack is reserved, and only what is used is ever touched.
#ifdef SELFSIM_SANITIZED
constexpr size_t bytes_per_level = 2048;
#else
constexpr size_t bytes_per_level = 512;
#endif
constexpr size_t stack_for_calls = size_t(1) << 20;

size_t stack_for(int levels) { return stack_for_calls + size_t(std::max(levels, 0)) * bytes_per_level; }

// A thread with a stack of the size given, run to its end by join(). Started away from
// the CPU that starts it, where the system would otherwise keep it next to its parent for
// tens of milliseconds, most of a figure's drawing; once running it may use every CPU its
// process may.
class sized_thread {
public:
    // false when the system gives no thread; then `work` is not run.
    bool start(size_t stack_bytes, std::function<void()> work) {
        work_ = std::move(work);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        cpu_set_t elsewhere;
        const int here = sched_getcpu();
        if (sched_getaffinity(0, sizeof usable_, &usable_) == 0 && here >= 0 && CPU_ISSET(here, &usable_) &&
            CPU_COUNT(&usable_) > 1) {
            elsewhere = usable_;
            CPU_CLR(here, &elsewhere);
            widen_ = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
        }
        const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                             pthread_create(&thread_, &attributes, run, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
    }
    void join() { pthread_join(thread_, nullptr); }

private:
    static void* run(void* self) {
        auto* thread = static_cast<sized_thread*>(self);
        if (thread->widen_) pthread_setaffinity_np(pthread_self(), sizeof thread->usable_, &thread->usable_);
        thread->work_();
        return nullptr;
    }

    pthread_t thread_;
    std::function<void()> work_;
    cpu_set_t usable_;  // the process's CPUs, given back to the thread once it runs where it started
    bool widen_ = false;
};

// Runs `work` on this thread where its stack may grow that far, else on a thread of that
// stack, or on this one all the same if the system gives none.
void run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= stack_bytes)) {
        work();
        return;
    }
    sized_thread thread;
    if (!thread.start(stack_bytes, work)) {
        work();
        return;
    }
    thread.join();
}

struct piece {
    std::function<void()> draw;
    pen_state pen;
};

std::vector<piece> pieces;
// On a cache line of its own: the threads take turns often, and the variables that
// every line reads would otherwise travel with it from CPU to CPU.
struct alignas(64) turn_counter {
    std::atomic<size_t> next;
} turns;
size_t turn_rows;  // pieces taken at once lie this many pieces apart

void draw_piece(size_t i) {
    set_pen(pieces[i].pen);
    pieces[i].draw();
}

// Pieces next to each other in call order draw next to each other on the screen; those
// drawn at the same time are taken from rows of pieces far apart, so that the threads
// seldom store into the same cache line.
void draw_pieces() {
    const size_t threads = turn_rows, per_row = (pieces.size() + threads - 1) / threads;
    for (size_t turn; (turn = turns.next.fetch_add(1, std::memory_order_relaxed)) < threads * per_row;) {
        const size_t i = turn % threads * per_row + turn / threads;
        if (i < pieces.size()) draw_piece(i);
    }
}

// The pieces, each `levels` deep, shared by this thread and threads - 1 others, as many
// as the system gives; in call order, this thread writing them, where the order matters.
void draw_pieces_on(int threads, int levels, bool in_order) {
    turns.next = 0;
    turn_rows = size_t(threads);
    std::vector<std::unique_ptr<sized_thread>> others;
    for (int i = 1; i < threads; ++i) {
        auto other = std::make_unique<sized_thread>();
        if (!other->start(stack_for(levels), in_order ? draw_pieces_in_order : draw_pieces)) break;
        others.push_back(std::move(other));
    }
    in_order ? write_pieces_in_order() : draw_pieces();
    for (const auto& other : others) other->join();
}

// The depth whose calls become the pieces: enough levels down from the top for
// `least_calls` pieces, and no lower than 1.
int split_depth_for(int16_t depth, int branching, double least_calls) {
    int levels = 0;
    for (double calls = 1; calls < least_calls && levels < depth - 1; calls *= branching) ++levels;
    return depth - levels;
}

// The threads for a figure of `lines` lines.
int threads_for(int64_t lines) {
    if (const int chosen = drawing_threads(); chosen > 0) return chosen;
    cpu_set_t usable;
    const int cpus = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
    return int(std::clamp<int64_t>(lines / least_split_lines, 1, std::max(cpus, 1)));
}

}  // namespace

void draw_elsewhere(std::function<void()> piece) {
    pieces.push_back({std::move(piece), current_pen()});
    piece_kept_in_order();
}

void draw_figure(int16_t depth, int branching, int64_t lines, const std::function<void()>& figure) {
    const bool in_order = lines_in_call_order();
    const int threads = threads_for(lines);
    if (threads == 1 || branching < 2 || lines < least_split_lines) {
        run_with_stack(stack_for(depth), figure);
        return;
    }
    run_with_stack(stack_for(depth), [&] {
        // The levels above the pieces are drawn here, in call order, the pieces kept.
        const double least_pieces = double(in_order ? pieces_per_thread_in_order : pieces_per_thread) * threads;
        const int piece_depth = split_depth_for(
            depth, branching, in_order ? std::max(least_pieces, double(lines) / most_lines_in_order) : least_pieces);
        if (in_order) begin_pieces_in_order(threads);
        split_depth = piece_depth;
        figure();
        split_depth = no_split;  // a piece makes its own call then
        if (in_order) end_pieces_in_order(pieces.size(), draw_piece);
        draw_pieces_on(threads, piece_depth, in_order);
        pieces.clear();
    });
}
