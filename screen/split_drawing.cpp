#include "screen/split_drawing.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
// Pieces a thread for each edge of the base, so that the threads end close together: the
// last pieces taken are a small part of each thread's work. Each piece kept costs the
// thread that keeps them, before any other draws, about a tenth of a microsecond.
constexpr int pieces_per_thread = 32;
// Where the lines keep their call order, fewer and longer pieces, as each is handed over
// twice; yet at most about this many lines a piece, so that those drawn ahead of the file
// stay small.
constexpr int pieces_per_thread_in_order = 2;
constexpr double most_lines_in_order = 1 << 16;

// The stack a thread needs for `levels` levels of the recursion: a megabyte for the
// program's and the platform's own calls (a display shown from the drawing), and a frame
// a level, up to about 250 bytes as measured, 450 under the sanitizers, with room to spare. The
// stack is reserved, and only what is used is ever touched.
#ifdef SELFSIM_SANITIZED
constexpr size_t bytes_per_level = 2048;
#else
constexpr size_t bytes_per_level = 512;
#endif
constexpr size_t stack_for_calls = size_t(1) << 20;

size_t stack_for(int levels) { return stack_for_calls + size_t(std::max(levels, 0)) * bytes_per_level; }

// The CPUs this process may use, read once.
struct usable_cpus {
    cpu_set_t set;
    int count;
};
const usable_cpus& cpus() {
    static const usable_cpus usable = [] {
        usable_cpus u;
        u.count = sched_getaffinity(0, sizeof u.set, &u.set) == 0 ? CPU_COUNT(&u.set) : 0;
        return u;
    }();
    return usable;
}

// Starts `run(argument)` on a thread with a stack of the size given, joinable or detached;
// false when the system gives no thread. Started away from the CPU that starts it, where the
// system would otherwise keep it next to its parent for tens of milliseconds, most of a
// figure's drawing; `run` calls may_use_every_cpu() first.
bool start_thread(size_t stack_bytes, bool detached, void* (*run)(void*), void* argument, pthread_t& thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const int here = sched_getcpu();
    if (cpus().count > 1 && here >= 0 && CPU_ISSET(here, &cpus().set)) {
        cpu_set_t elsewhere = cpus().set;
        CPU_CLR(here, &elsewhere);
        pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
    }
    const bool started =
        pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
        pthread_attr_setdetachstate(&attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE) == 0 &&
        pthread_create(&thread, &attributes, run, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

// Once running, a thread may use every CPU its process may.
void may_use_every_cpu() {
    if (cpus().count > 1) pthread_setaffinity_np(pthread_self(), sizeof cpus().set, &cpus().set);
}

void* run_work(void* work) {
    may_use_every_cpu();
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

// Runs `work` on this thread where its stack may grow that far, else on a thread of that
// stack, or on this one all the same if the system gives none.
void run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= stack_bytes)) {
        work();
        return;
    }
    pthread_t thread;
    if (!start_thread(stack_bytes, false, run_work, const_cast<std::function<void()>*>(&work), thread)) {
        work();
        return;
    }
    pthread_join(thread, nullptr);
}

struct piece {
    piece_call call;
    pen_state pen;
};

std::vector<piece> pieces;
// On a cache line of its own: the threads take turns often, and the variables that
// every line reads would otherwise travel with it from CPU to CPU.
struct alignas(64) turn_counter {
    std::atomic<size_t> next;
} turns;
size_t turn_rows;  // pieces taken at once lie this many pieces apart
bool in_order;  // the pieces are drawn and written in call order

void draw_piece(size_t i) {
    set_pen(pieces[i].pen);
    pieces[i].call.make(pieces[i].call.arguments);
}

// Pieces next to each other in call order draw next to each other on the screen; those
// drawn at the same time are taken from rows of pieces far apart, so that the threads
// seldom store into the same cache line.
size_t turn_count() { return (pieces.size() + turn_rows - 1) / turn_rows * turn_rows; }

void draw_pieces() {
    const size_t threads = turn_rows, per_row = turn_count() / threads;
    for (size_t turn; (turn = turns.next.fetch_add(1, std::memory_order_relaxed)) < threads * per_row;) {
        const size_t i = turn % threads * per_row + turn / threads;
        if (i < pieces.size()) draw_piece(i);
    }
}

// The drawing threads besides this one, started while this one keeps the pieces: the
// first starts the others, and each waits until the pieces are kept.
struct alignas(64) crew_state {
    std::atomic<int> pieces_kept;  // 1 once every piece is kept and the turns are set
    alignas(64) std::atomic<int> running;  // threads started and not done with the pieces
    int count;
    size_t stack_bytes;
} crew;

void* crew_thread(void* first);

bool start_crew_thread(bool first) {
    crew.running.fetch_add(1, std::memory_order_relaxed);
    pthread_t thread;
    if (start_thread(crew.stack_bytes, true, crew_thread, first ? &crew : nullptr, thread)) return true;
    crew.running.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void crew_done() {
    if (crew.running.fetch_sub(1, std::memory_order_acq_rel) == 1) crew.running.notify_all();
}

// Waits on this thread's CPU a while first: a thread put to sleep may be woken onto a CPU
// that another thread draws on, and wait there for milliseconds. The pieces are kept in a
// fraction of a millisecond.
void wait_for_pieces() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (crew.pieces_kept.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
        sched_yield();
    crew.pieces_kept.wait(0, std::memory_order_acquire);
}

// No thread is started once it would find nothing to draw.
bool every_piece_taken() {
    return crew.pieces_kept.load(std::memory_order_acquire) != 0 &&
           turns.next.load(std::memory_order_relaxed) >= turn_count();
}

void* crew_thread(void* first) {
    may_use_every_cpu();
    if (first)
        for (int started = 2; started < crew.count && !every_piece_taken() && start_crew_thread(false);) ++started;
    wait_for_pieces();
    in_order ? draw_pieces_in_order() : draw_pieces();
    crew_done();
    return nullptr;
}

// `threads` - 1 threads, as many as the system gives, with stacks for pieces `levels` deep.
void start_crew(int threads, int levels) {
    crew.pieces_kept.store(0, std::memory_order_relaxed);
    crew.running.store(1, std::memory_order_relaxed);  // this thread, until its own pieces are drawn
    crew.count = threads;
    crew.stack_bytes = stack_for(levels);
    if (threads > 1) start_crew_thread(true);
}

// The pieces kept, shared by this thread and the crew, or in call order written by this
// thread; returns once every piece is drawn.
void draw_pieces_with_crew(int threads) {
    turns.next.store(0, std::memory_order_relaxed);
    turn_rows = size_t(threads);
    crew.pieces_kept.store(1, std::memory_order_release);
    crew.pieces_kept.notify_all();
    in_order ? write_pieces_in_order() : draw_pieces();
    crew_done();
    for (int left; (left = crew.running.load(std::memory_order_acquire)) != 0;)
        crew.running.wait(left, std::memory_order_acquire);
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
    return int(std::clamp<int64_t>(lines / least_split_lines, 1, std::max(cpus().count, 1)));
}

}  // namespace

void keep_piece(const piece_call& call) {
    pieces.push_back({call, current_pen()});
    piece_kept_in_order();
}

void draw_figure(int16_t depth, int branching, int64_t lines, const std::function<void()>& figure) {
    const int threads = threads_for(lines);
    if (threads == 1 || branching < 2 || lines < least_split_lines) {
        run_with_stack(stack_for(depth), figure);
        return;
    }
    run_with_stack(stack_for(depth), [&] {
        // The levels above the pieces are drawn here, in call order, the pieces kept.
        in_order = lines_in_call_order();
        const double least_pieces = double(in_order ? pieces_per_thread_in_order : pieces_per_thread) * threads;
        const int piece_depth = split_depth_for(
            depth, branching, in_order ? std::max(least_pieces, double(lines) / most_lines_in_order) : least_pieces);
        // Room for the pieces of a base of 4 edges, fewer than pieces_per_thread * threads *
        // branching each, up to 65536 pieces: the pieces are seldom moved once kept.
        pieces.reserve(std::min<size_t>(size_t(pieces_per_thread) * size_t(threads) * size_t(branching) * 4, 1 << 16));
        start_crew(threads, piece_depth);
        if (in_order) begin_pieces_in_order(threads);
        split_depth = piece_depth;
        figure();
        split_depth = no_split;  // a piece makes its own call then
        if (in_order) end_pieces_in_order(pieces.size(), draw_piece);
        draw_pieces_with_crew(threads);
        pieces.clear();
    });
}
