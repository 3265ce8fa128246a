/*
 * Supplies segment lists, either generated from a seed or read from a file. Each generator seeds
 * its own engine, so equal arguments repeat the same list with the same standard library.
 */
#include "bench/segments.h"

#include <cstdio>
#include <random>

segment_list random_short_segments(int w, int h, int longest, size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, w - 1), y(0, h - 1), d(-longest, longest);
    segment_list list;
    list.reserve(count);
    while (list.size() < count) {
        const int x1 = x(random), y1 = y(random), x2 = x1 + d(random), y2 = y1 + d(random);
        // A segment that leaves the area is dropped whole and drawn anew, not clipped: with w 100,
        // x1 98 and a step of 5 give 103, which is rejected.
        if (x2 >= 0 && x2 < w && y2 >= 0 && y2 < h)
            list.push_back({int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)});
    }
    return list;
}

segment_list random_long_lines(int w, int h, size_t count, unsigned seed) {
    std::mt19937 random(seed);
    // Ends fall up to one width or height outside the area: w 100 gives -100 to 199. These values
    // must fit int16_t, so w and h may be at most 16384.
    std::uniform_int_distribution<int> x(-w, 2 * w - 1), y(-h, 2 * h - 1);
    segment_list list(count);
    for (segment& s : list) s = {int16_t(x(random)), int16_t(y(random)), int16_t(x(random)), int16_t(y(random))};
    return list;
}

segment_list read_segments(const std::string& path) {
    segment_list list;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return list;
    // Records are raw structs in this machine's layout; an incomplete last one is ignored.
    segment s;
    while (std::fread(&s, sizeof s, 1, in) == 1) list.push_back(s);
    std::fclose(in);
    return list;
}
