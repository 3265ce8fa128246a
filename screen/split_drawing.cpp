#include "screen/split_drawing.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/graphics.h"
#include "screen/world.h"

int split_depth = no_split;

namespace {

// Figures of fewer lines are drawn faster on one thread than the others take to start.
constexpr int64_t least_split_lines = 1 << 16;
// Pieces a thread, so that the threads end close together: the last pieces taken are a
// small part of each thread's work.
constexpr int pieces_per_thread = 64;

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

// A thread with a stack of the size given, run to its end by join().
class sized_thread {
public:
    // false when the system gives no thread; then `work` is not run.
    bool start(size_t stack_bytes, std::function<void()> work) {
        work_ = std::move(work);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                             pthread_create(&thread_, &attributes, run, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
    }
    void join() { pthread_join(thread_, nullptr); }

private:
    static void* run(void* self) {
        static_cast<sized_thread*>(self)->work_();
        return nullptr;
    }

    pthread_t thread_;
    std::function<void()> work_;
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
std::atomic<size_t> next_piece;

void draw_pieces() {
    for (size_t i; (i = next_piece.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
        set_pen(pieces[i].pen);
        pieces[i].draw();
    }
}

// The pieces, each `levels` deep, shared by this thread and threads - 1 others, as many
// as the system gives.
void draw_pieces_on(int threads, int levels) {
    next_piece = 0;
    std::vector<std::unique_ptr<sized_thread>> others;
    for (int i = 1; i < threads; ++i) {
        auto other = std::make_unique<sized_thread>();
        if (!other->start(stack_for(levels), draw_pieces)) break;
        others.push_back(std::move(other));
    }
    draw_pieces();
    for (const auto& other : others) other->join();
}

// The depth whose calls become the pieces: enough levels down from the top for
// pieces_per_thread pieces a thread, and no lower than 1.
int split_depth_for(int16_t depth, int branching, int threads) {
    int levels = 0;
    for (double calls = 1; calls < double(pieces_per_thread) * threads && levels < depth - 1; calls *= branching)
        ++levels;
    return depth - levels;
}

}  // namespace

void draw_elsewhere(std::function<void()> piece) { pieces.push_back({std::move(piece), current_pen()}); }

void draw_figure(int16_t depth, int branching, int64_t lines, const std::function<void()>& figure) {
    const int threads = drawing_threads();
    if (threads == 1 || branching < 2 || lines < least_split_lines) {
        run_with_stack(stack_for(depth), figure);
        return;
    }
    run_with_stack(stack_for(depth), [&] {
        // The levels above the pieces are drawn here, in call order, the pieces kept.
        const int piece_depth = split_depth_for(depth, branching, threads);
        split_depth = piece_depth;
        figure();
        split_depth = no_split;  // a piece makes its own call then
        draw_pieces_on(threads, piece_depth);
        pieces.clear();
    });
}
