#include "platform/base/threads.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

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

// Waits until `value` is no longer `seen`: on this thread's CPU a while first, since a
// thread put to sleep may be woken onto a CPU that another thread works on and wait there
// for milliseconds, and the work comes within a fraction of a millisecond.
void wait_while(const std::atomic<uint32_t>& value, uint32_t seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (value.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) sched_yield();
    value.wait(seen, std::memory_order_acquire);
}

}  // namespace

int usable_cpus() { return cpus().count > 0 ? cpus().count : 1; }

// Started away from the CPU that starts it, where the system would otherwise keep it next
// to its parent for tens of milliseconds; run_held then lets it use every CPU.
bool own_thread::start_held(std::unique_ptr<work_held> work, size_t stack_bytes) {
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
    if (error != 0) {
        errno = error;
        return false;
    }
    work.release();
    running_ = true;
    return true;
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

bool run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    if (stack_limit() >= stack_bytes) {
        work();
        return true;
    }
    own_thread thread;
    return thread.start([&] { work(); }, stack_bytes);
}

// A room of an ordered job: the numbers by which it is handed between threads, on a cache
// line of their own. 32-bit, which a thread waits on in the system's own way.
struct alignas(64) room {
    std::atomic<uint32_t> made = UINT32_MAX;  // the item it holds, once made
    std::atomic<uint32_t> free_for = 0;  // the item that may be made into it next
};

struct crew::state {
    int wanted = 1;  // threads, this one among them
    size_t stack_bytes = 0;
    // Worker i on workers[i]; the first starts the others and joins them.
    std::unique_ptr<own_thread[]> workers;

    // The job, posted once by setting `posted`.
    alignas(64) std::atomic<uint32_t> posted = 0;
    size_t count = 0;
    const item_function* make = nullptr;
    std::unique_ptr<room[]> rooms;  // for an ordered job
    uint32_t room_count = 0;
    std::atomic<bool> cancelled = false;
    alignas(64) std::atomic<size_t> next = 0;  // the next item not taken

    // None is started once the job has taken every item.
    void first_worker() {
        for (int i = 2; i < wanted; ++i) {
            if (posted.load(std::memory_order_acquire) != 0 && next.load(std::memory_order_relaxed) >= count) break;
            if (!workers[i].start([this, i] { work(i); }, stack_bytes)) break;
        }
        work(1);
        for (int i = 2; i < wanted; ++i) workers[i].join();
    }

    void work(int worker) {
        wait_while(posted, 0);
        take_items(worker);
    }

    // Takes items until none is left; `worker` is 0 on the crew's own thread.
    void take_items(int worker) {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            if (!rooms)
                (*make)(i, worker);
            else if (wait_for_room(uint32_t(i)))
                make_into_room(uint32_t(i), worker);
        }
    }
    bool wait_for_room(uint32_t i) {
        room& r = rooms[i % room_count];
        for (uint32_t v; (v = r.free_for.load(std::memory_order_acquire)) != i;) {
            if (cancelled.load(std::memory_order_acquire)) return false;
            r.free_for.wait(v, std::memory_order_acquire);
        }
        return !cancelled.load(std::memory_order_acquire);
    }
    void make_into_room(uint32_t i, int worker) {
        (*make)(i, worker);
        room& r = rooms[i % room_count];
        r.made.store(i, std::memory_order_release);
        r.made.notify_one();
    }

    // Posts the job, does `here` on this thread, then joins the workers.
    template <class Here>
    void post(size_t items, const item_function& item, const Here& here) {
        count = items;
        make = &item;
        posted.store(1, std::memory_order_release);
        posted.notify_all();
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
    s.room_count = uint32_t(std::max<size_t>(ahead, 1));
    s.rooms = std::make_unique<room[]>(s.room_count);
    for (uint32_t i = 0; i < s.room_count; ++i) s.rooms[i].free_for.store(i, std::memory_order_relaxed);
    bool used_all = true;
    s.post(count, make, [&] {
        for (uint32_t i = 0; i < count; ++i) {
            room& r = s.rooms[i % s.room_count];
            for (uint32_t held; (held = r.made.load(std::memory_order_acquire)) != i;) {
                // Made here where no worker has taken it yet.
                if (size_t untaken = i; s.next.compare_exchange_strong(untaken, i + 1, std::memory_order_relaxed))
                    s.make_into_room(i, 0);
                else
                    r.made.wait(held, std::memory_order_acquire);
            }
            if (!(used_all = use(i))) break;
            r.free_for.store(i + s.room_count, std::memory_order_release);
            r.free_for.notify_all();
        }
        if (used_all) return;
        // Nothing is made after a failed use: the items taken and waiting for a room end.
        s.next.store(count, std::memory_order_relaxed);
        s.cancelled.store(true, std::memory_order_release);
        for (uint32_t k = 0; k < s.room_count; ++k) {
            s.rooms[k].free_for.store(UINT32_MAX, std::memory_order_release);
            s.rooms[k].free_for.notify_all();
        }
    });
    return used_all;
}
