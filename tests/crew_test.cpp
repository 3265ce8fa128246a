// The crew of platform/base/threads.h: every item once on any number of threads, and in
// an ordered job each result used in order, with no more made ahead than there is room
// for, and nothing made once a use fails.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/threads.h"

namespace {

TEST(crew, runs_every_item_once_on_any_number_of_threads) {
    for (const int threads : {1, 3, 16})
        for (const size_t count : {size_t(0), size_t(1), size_t(5000)}) {
            std::vector<std::atomic<int>> taken(count);
            std::atomic<bool> worker_in_range = true;
            crew workers(threads, 0);
            workers.run(count, [&](size_t i, int worker) {
                taken[i].fetch_add(1);
                if (worker < 0 || worker >= threads) worker_in_range = false;
            });
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(taken[i].load(), 1) << i << " of " << count << ", " << threads;
            EXPECT_TRUE(worker_in_range);
        }
}

TEST(crew, uses_the_items_in_order_with_at_most_the_room_made_ahead) {
    for (const int threads : {1, 2, 8})
        for (const size_t ahead : {size_t(1), size_t(4)}) {
            constexpr size_t count = 3000;
            std::vector<size_t> made(ahead, SIZE_MAX), used;
            std::atomic<size_t> used_count = 0;
            std::atomic<bool> made_too_early = false;
            const bool all = crew(threads, 0)
                                 .run_in_order(
                                     count, ahead,
                                     [&](size_t i, int) {
                                         // Item i goes into the room of item i - ahead, which must have been used.
                                         if (i >= used_count.load() + ahead) made_too_early = true;
                                         made[i % ahead] = i;
                                     },
                                     [&](size_t i) {
                                         EXPECT_EQ(made[i % ahead], i);  // its room still holds it
                                         used.push_back(i);
                                         used_count.fetch_add(1);
                                         return true;
                                     });
            EXPECT_TRUE(all);
            EXPECT_FALSE(made_too_early);
            ASSERT_EQ(used.size(), count);
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(used[i], i);
        }
}

TEST(crew, an_ordered_job_ends_at_the_first_failed_use) {
    for (const int threads : {1, 4}) {
        constexpr size_t count = 1000, ahead = 3, failing = 100;
        std::atomic<size_t> last_made = 0;
        std::vector<size_t> used;
        const bool all = crew(threads, 0)
                             .run_in_order(
                                 count, ahead,
                                 [&](size_t i, int) {
                                     for (size_t m = last_made; i > m && !last_made.compare_exchange_weak(m, i);) {}
                                 },
                                 [&](size_t i) {
                                     used.push_back(i);
                                     return i != failing;
                                 });
        EXPECT_FALSE(all);
        EXPECT_EQ(used.size(), failing + 1);
        EXPECT_LT(last_made.load(), failing + ahead);  // nothing made beyond the room after it
    }
}

// Many small jobs of tiny items, ordered and not, on a few threads and on every CPU:
// a hand-off that loses a wake-up leaves a job waiting for ever, which the watchdog
// tells apart from a slow one by the time a job of this size may take at most.
#ifdef SELFSIM_SANITIZED
constexpr auto hung_after = std::chrono::seconds(30);
#else
constexpr auto hung_after = std::chrono::seconds(5);
#endif

// What each thread of the job did last, for the watchdog to tell when the job hangs.
struct job_progress {
    std::string job;
    static constexpr int most_threads = 256;
    std::atomic<int64_t> making[most_threads];  // item + 1 while worker makes it, else 0
    std::atomic<int64_t> made_count = 0, used_count = 0;
};

// The state of every thread of this process, as the system has it: R running, S asleep,
// and the call it sleeps in (202 is futex on x86-64, 98 on arm64) with its address.
std::string threads_state() {
    std::string told;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return "(no /proc/self/task)\n";
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + task->d_name;
        std::string stat, call;
        std::getline(std::ifstream(base + "/stat"), stat);
        std::getline(std::ifstream(base + "/syscall"), call);
        const size_t name_end = stat.rfind(')');
        told += "  thread " + std::string(task->d_name) + ": state " +
                (name_end == std::string::npos ? stat : stat.substr(name_end + 2, 1)) + ", call " + call + "\n";
    }
    closedir(tasks);
    return told;
}

// Ends the test process, with what every thread did, when a job lasts longer than
// hung_after: a hung job would never give the test back.
class watchdog {
public:
    explicit watchdog(const job_progress& progress) : progress_(progress) {
        EXPECT_EQ(thread_.start([this] { watch(); }), "");
    }
    ~watchdog() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ended_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }
    void job_begins() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++jobs_begun_;
        }
        changed_.notify_one();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!ended_) {
            const uint64_t watched = jobs_begun_;
            if (changed_.wait_for(hold, hung_after, [&] { return ended_ || jobs_begun_ != watched; })) continue;
            std::string told = "a job hung for " + std::to_string(hung_after.count()) + " s: " + progress_.job +
                               "; made " + std::to_string(progress_.made_count) + ", used " +
                               std::to_string(progress_.used_count) + "\n";
            for (int w = 0; w < job_progress::most_threads; ++w)
                if (const int64_t item = progress_.making[w]; item != 0)
                    told += "  worker " + std::to_string(w) + " makes item " + std::to_string(item - 1) + "\n";
            told += threads_state();
            std::fputs(told.c_str(), stderr);
            std::_Exit(1);
        }
    }

    const job_progress& progress_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t jobs_begun_ = 0;
    bool ended_ = false;
    own_thread thread_;
};

// The jobs' sizes: mostly a few items, where the threads meet at every hand-off and at
// the job's start and end, a few of 100,000; a use that fails now and then; and now and
// then a middle item made or used, or the job posted, later than the crew's threads wait
// awake, so that they sleep and must be woken.
struct job_shape {
    size_t count;
    size_t ahead;  // 0: an unordered job
    size_t failing;  // the use that fails, SIZE_MAX for none
    char late;  // 'm' an item made late, 'u' used late, 'p' the job posted late, 0 none
};
constexpr auto late_by = std::chrono::milliseconds(3);

std::vector<job_shape> stress_jobs(int threads) {
    std::mt19937 random{uint32_t(threads)};
    const size_t small_counts[] = {1, 2, 3, 4, 5, 7, 8, 16, 33, 100, 1000};
    const size_t aheads[] = {0, 1, 2, size_t(threads), 2 * size_t(threads)};
    std::vector<job_shape> jobs;
    for (int round = 0; round < 60; ++round)
        for (const size_t count : small_counts)
            for (const size_t ahead : aheads)
                jobs.push_back({count, ahead, ahead != 0 && random() % 8 == 0 ? random() % count : SIZE_MAX,
                                random() % 16 == 0 ? "mup"[random() % 3] : '\0'});
    // Where every item's hand-off may put a thread to sleep, as these do, 100,000 items
    // take a second: a few such jobs.
    jobs.push_back({100000, 0, SIZE_MAX, '\0'});
    jobs.push_back({100000, size_t(threads), 50000, '\0'});
    jobs.push_back({100000, 2 * size_t(threads), SIZE_MAX, '\0'});
    return jobs;
}

// On 2, 3 and 4 threads, where the threads meet at most hand-offs, and on every CPU.
class crew_stress : public testing::TestWithParam<int> {};

TEST_P(crew_stress, thousands_of_jobs_of_tiny_items_never_hang) {
    const int threads = GetParam();
    ASSERT_LE(threads, job_progress::most_threads);
    job_progress progress;
    watchdog dog(progress);
    std::vector<int64_t> made(100000);
    for (const job_shape& job : stress_jobs(threads)) {
        progress.job = std::to_string(job.count) + " items on " + std::to_string(threads) + " threads, " +
                       (job.ahead == 0 ? "unordered" : std::to_string(job.ahead) + " ahead") +
                       (job.failing == SIZE_MAX ? "" : ", use " + std::to_string(job.failing) + " fails") +
                       (job.late ? std::string(", late: ") + job.late : "");
        progress.made_count = 0;
        progress.used_count = 0;
        std::fill(made.begin(), made.begin() + ptrdiff_t(job.count), -1);
        dog.job_begins();
        const size_t middle = job.count / 2;
        const auto make = [&](size_t i, int worker) {
            progress.making[worker] = int64_t(i) + 1;
            if (job.late == 'm' && i == middle) std::this_thread::sleep_for(late_by);
            made[i] = int64_t(i);
            progress.making[worker] = 0;
            ++progress.made_count;
        };
        crew workers(threads, 0);
        if (job.late == 'p') std::this_thread::sleep_for(late_by);
        if (job.ahead == 0) {
            workers.run(job.count, make);
            ASSERT_EQ(progress.made_count, int64_t(job.count)) << progress.job;
            continue;
        }
        size_t misplaced = 0;
        const bool all = workers.run_in_order(job.count, job.ahead, make, [&](size_t i) {
            if (made[i] != int64_t(i) || size_t(progress.used_count) != i) ++misplaced;
            if (job.late == 'u' && i == middle) std::this_thread::sleep_for(late_by);
            ++progress.used_count;
            return i != job.failing;
        });
        EXPECT_EQ(misplaced, 0u) << progress.job;
        EXPECT_EQ(all, job.failing == SIZE_MAX) << progress.job;
        ASSERT_EQ(size_t(progress.used_count), job.failing == SIZE_MAX ? job.count : job.failing + 1) << progress.job;
    }
}

INSTANTIATE_TEST_SUITE_P(threads, crew_stress, testing::Values(2, 3, 4, usable_cpus()), [](const auto& info) {
    return std::to_string(info.index) + "_" + std::to_string(info.param);
});

}  // namespace
