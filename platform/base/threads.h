#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/refusal.h"

// The one way the programs run work on threads: a crew of workers, started ahead of the
// work, that take items of a job one by one. Every thread the programs make is made here.

// The CPUs this process may use, read once; at least 1.
int usable_cpus();

// Runs `work` on this thread where its stack may grow to `stack_bytes`, else on a thread
// with a stack of that size; refused, with the system's reason, when it gives no such
// thread, and `work` is not run: it would not fit this thread's stack.
refusal run_with_stack(size_t stack_bytes, const std::function<void()>& work);
// How far this thread's stack may grow, in bytes; SIZE_MAX when it is not limited.
size_t stack_limit();
// The largest stack run_with_stack gives work, in bytes: SIZE_MAX where a thread of any
// stack the memory holds can be made.
size_t largest_stack();

// A thread of its own for `work`, with a stack of `stack_bytes` (0: the system's), for a
// crew's worker or a part that waits on events of its own (a window): joined, or left to
// end with the program. start() is refused, with the system's reason, when it gives no
// thread.
class own_thread {
public:
    own_thread() = default;
    own_thread(const own_thread&) = delete;
    own_thread& operator=(const own_thread&) = delete;
    ~own_thread() { join(); }

    template <class Work>
    refusal start(Work work, size_t stack_bytes = 0) {
        return start_held(std::make_unique<held<Work>>(std::move(work)), stack_bytes);
    }
    bool running() const { return running_; }
    void join();
    void leave();

    struct work_held {
        virtual ~work_held() = default;
        virtual void run() = 0;
    };

private:
    template <class Work>
    struct held : work_held {
        explicit held(Work w) : work(std::move(w)) {}
        void run() override { work(); }
        Work work;
    };
    refusal start_held(std::unique_ptr<work_held> work, size_t stack_bytes);

    pthread_t thread_;
    bool running_ = false;
};

// Workers beside the thread that makes the crew, each with a stack of `stack_bytes`. They
// start at once, the first starting the others, and wait for a job; those the system does
// not give are done without. A crew runs one job, from the thread that made it.
class crew {
public:
    crew(int threads, size_t stack_bytes);
    crew(const crew&) = delete;
    crew& operator=(const crew&) = delete;
    ~crew();

    // item(i, worker) for each i below `count`, on the workers and this thread at once,
    // each i once and taken in order; `worker` is below the crew's thread count, 0 here.
    using item_function = std::function<void(size_t item, int worker)>;
    void run(size_t count, const item_function& item);
    // The same, with each item's result used in order on this thread: use(i) once item i
    // is made and those before it are used. At most `ahead` items are made and not yet
    // used; item i is made into room i % ahead. A false use() ends the job: no item is made
    // after it, and run_in_order returns false.
    bool run_in_order(size_t count, size_t ahead, const item_function& make,
                      const std::function<bool(size_t item)>& use);

    int threads() const;

    struct state;  // in threads.cpp

private:
    std::unique_ptr<state> state_;
};
