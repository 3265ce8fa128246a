#pragma once
#include <time.h>

// The monotonic clock, in nanoseconds. The coarse one (CLOCK_MONOTONIC_COARSE) costs a few
// nanoseconds and is fine to a few milliseconds.
inline long now_ns(clockid_t clock = CLOCK_MONOTONIC) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// The coarse monotonic clock, in milliseconds: what the progress, the terminal's
// refreshes and the waits for a terminal are timed by.
inline long now_ms() { return now_ns(CLOCK_MONOTONIC_COARSE) / 1'000'000; }
