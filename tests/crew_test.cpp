// The crew of platform/base/threads.h: every item once on any number of threads, and in
// an ordered job each result used in order, with no more made ahead than there is room
// for, and nothing made once a use fails.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
