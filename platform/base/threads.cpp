#include "platform/base/threads.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/terminal_text.h"

namespace {

// The CPUs this process may use, read once.
struct cpu_list {
    cpu_set_t set;
    int count;
};
const cpu_list& cpus() {
    static const cpu_list usable = [] {
        cpu_list u;
        u.count = sched_getaffinity(0, sizeof u.set, &u.set) == 0 ? CPU_COUNT(&u.set) : 0;
        return u;
    }();
    return usable;
}

// Runs the work that `held` owns, on a thread that may use every CPU its process may.
void* run_held(void* held) {
    if (cpus().count > 1) pthread_setaffinity_np(pthread_self(), sizeof cpus().set, &cpus().set);
    const std::unique_ptr<own_thread::work_held> work(static_cast<own_thread::work_held*>(held));
    work->run();
    return nullptr;
}

// Waits, under `hold`, until ready(), which a thread makes true under the same lock and then
// notifies `wake`: on this thread's CPU a while first, yielding it, since a thread put to
// sleep may be woken onto a CPU that another thread works on and wait there for
// milliseconds, and what it waits for mostly comes within a fraction of a millisecond.
template <class Ready>
void wait_until(std::unique_lock<std::mutex>& hold, std::condition_variable& wake, const Ready& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (!ready() && std::chrono::steady_clock::now() < until) {
        hold.unlock();
        sched_yield();
        hold.lock();
    }
    while (!ready()) wake.wait(hold);
}

}  // namespace

int usable_cpus() { return cpus().count > 0 ? cpus().count : 1; }

// Started away from the CPU that starts it, where the system would otherwise keep it next
// to its parent for tens of milliseconds; run_held then lets it use every CPU.
refusal own_thread::start_held(std::unique_ptr<work_held> work, size_t stack_bytes) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        const int here = sched_getcpu();
        if (cpus().count > 1 && here >= 0 && CPU_ISSET(here, &cpus().set)) {
            cpu_set_t elsewhere = cpus().set;
            CPU_CLR(here, &elsewhere);
            pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
        }
        if (stack_bytes != 0) error = pthread_attr_setstacksize(&attributes, stack_bytes);
        if (error == 0) error = pthread_create(&thread_, &attributes, run_held, work.get());
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) return error_text(error);
    work.release();
    running_ = true;
    return "";
}

void own_thread::join() {
    if (running_) pthread_join(thread_, nullptr);
    running_ = false;
}

void own_thread::leave() {
    if (running_) pthread_detach(thread_);
    running_ = false;
}

size_t stack_limit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return size_t(limit.rlim_cur);
}

size_t largest_stack() { return SIZE_MAX; }

refusal run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    if (stack_limit() >= stack_bytes) {
        work();
        return "";
    }
    own_thread thread;
    return thread.start([&] { work(); }, stack_bytes);
}

// The crew's hand-off: every state a thread waits for is changed under `lock`, and each
// wait is a loop over its condition, so that a change made before a thread waits is seen
// by its test and one made after it wakes it. A thread is woken only when the item it
// waits for can go on: the crew's own thread for the item it must use next, a worker for
// the room its item goes into.
struct crew::state {
    int wanted = 1;  // threads, this one among them
    size_t stack_bytes = 0;
    // Worker i on workers[i]; the first starts the others and joins them.
    std::unique_ptr<own_thread[]> workers;

    std::mutex lock;
    // The job, posted once.
    std::condition_variable job_posted;
    std::atomic<bool> posted = false;  // set under `lock`, after the job
    size_t count = 0;
    const item_function* make = nullptr;
    alignas(64) std::atomic<size_t> next = 0;  // the next item not taken, taken without `lock`

    // An ordered job: item i is made into rooms[i % room_count] once the item before it
    // there is used, and used by this thread once made.
    struct room {
        size_t made = SIZE_MAX;  // the item it holds, once made
        size_t free_for = 0;  // the item that may be made into it next
    };
    std::unique_ptr<room[]> rooms;
    size_t room_count = 0;
    bool cancelled = false;  // a use failed: nothing more is made
    size_t awaited = SIZE_MAX;  // the item this thread sleeps for
    std::condition_variable item_made;
    // Worker w sleeps on its own wake until the room of waiters[w].item is free for it.
    struct waiter {
        size_t item = SIZE_MAX;
        std::condition_variable wake;
    };
    std::unique_ptr<waiter[]> waiters;

    // None is started once the job has taken every item.
    void first_worker() {
        for (int i = 2; i < wanted; ++i) {
            if (posted.load(std::memory_order_acquire) && next.load(std::memory_order_relaxed) >= count) break;
            if (!workers[i].start([this, i] { work(i); }, stack_bytes).empty()) break;
        }
        work(1);
        for (int i = 2; i < wanted; ++i) workers[i].join();
    }

    void work(int worker) {
        {
            std::unique_lock<std::mutex> hold(lock);
            wait_until(hold, job_posted, [this] { return posted.load(std::memory_order_relaxed); });
        }
        take_items(worker);
    }

    // Takes items until none is left; `worker` is 0 on the crew's own thread.
    void take_items(int worker) {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            if (!rooms) {
                (*make)(i, worker);
            } else {
                if (!wait_for_room(i, worker)) return;
                (*make)(i, worker);
                made_into_room(i);
            }
        }
    }
    bool wait_for_room(size_t i, int worker) {
        const room& r = rooms[i % room_count];
        std::unique_lock<std::mutex> hold(lock);
        waiters[worker].item = i;
        wait_until(hold, waiters[worker].wake, [&] { return r.free_for == i || cancelled; });
        waiters[worker].item = SIZE_MAX;
        return !cancelled;
    }
    void made_into_room(size_t i) {
        bool awaited_here;
        {
            const std::lock_guard<std::mutex> hold(lock);
            rooms[i % room_count].made = i;
            awaited_here = awaited == i;
        }
        if (awaited_here) item_made.notify_one();
    }

    // On this thread: waits until item i is made, making meanwhile, in order, the items no
    // worker took whose rooms are free (those before the room of item i's next), item i
    // itself first where it is not taken.
    void wait_for_item(size_t i) {
        std::unique_lock<std::mutex> hold(lock);
        while (rooms[i % room_count].made != i) {
            if (size_t untaken = next.load(std::memory_order_relaxed); untaken < std::min(count, i + room_count)) {
                if (next.compare_exchange_weak(untaken, untaken + 1, std::memory_order_relaxed)) {
                    hold.unlock();
                    (*make)(untaken, 0);
                    hold.lock();
                    rooms[untaken % room_count].made = untaken;
                }
            } else {
                awaited = i;
                wait_until(hold, item_made, [&] { return rooms[i % room_count].made == i; });
                awaited = SIZE_MAX;
            }
        }
    }
    // Frees the room of used item i for the item after it there, waking its worker.
    void free_room(size_t i) {
        const size_t following = i + room_count;
        int woken = -1;
        {
            const std::lock_guard<std::mutex> hold(lock);
            rooms[i % room_count].free_for = following;
            for (int w = 1; w < wanted && woken < 0; ++w)
                if (waiters[w].item == following) woken = w;
        }
        if (woken > 0) waiters[woken].wake.notify_one();
    }
    // Nothing is made after a failed use: the items taken and waiting for a room end.
    void cancel() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            next.store(count, std::memory_order_relaxed);
            cancelled = true;
        }
        for (int w = 1; w < wanted; ++w) waiters[w].wake.notify_one();
    }

    // Posts the job, does `here` on this thread, then joins the workers.
    template <class Here>
    void post(size_t items, const item_function& item, const Here& here) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            count = items;
            make = &item;
            posted.store(true, std::memory_order_release);
        }
        job_posted.notify_all();
        here();
        if (wanted > 1) workers[1].join();
    }
};

crew::crew(int threads, size_t stack_bytes) : state_(std::make_unique<state>()) {
    state& s = *state_;
    s.wanted = std::max(threads, 1);
    s.stack_bytes = stack_bytes;
    s.workers = std::make_unique<own_thread[]>(size_t(s.wanted));
    if (s.wanted > 1) s.workers[1].start([&s] { s.first_worker(); }, stack_bytes);
}

crew::~crew() {
    // A crew whose job was never posted: its workers take the empty one and end.
    if (state_->posted.load(std::memory_order_relaxed) == 0) state_->post(0, item_function(), [] {});
}

int crew::threads() const { return state_->wanted; }

void crew::run(size_t count, const item_function& item) {
    state_->post(count, item, [&] { state_->take_items(0); });
}

bool crew::run_in_order(size_t count, size_t ahead, const item_function& make,
                        const std::function<bool(size_t item)>& use) {
    state& s = *state_;
    s.room_count = std::max<size_t>(ahead, 1);
    s.rooms = std::make_unique<state::room[]>(s.room_count);
    for (size_t i = 0; i < s.room_count; ++i) s.rooms[i].free_for = i;
    s.waiters = std::make_unique<state::waiter[]>(size_t(s.wanted));
    bool used_all = true;
    s.post(count, make, [&] {
        for (size_t i = 0; i < count && used_all; ++i) {
            s.wait_for_item(i);
            if ((used_all = use(i))) s.free_room(i);
        }
        if (!used_all) s.cancel();
    });
    return used_all;
}
