/*
 * Shrinks a frame in one pass over its pixels, merging those that land on the same target pixel by
 * maximum.
 */
#include "platform/display/frame_reduction.h"

#include <algorithm>
#include <cstddef>

std::vector<uint8_t> reduce_frame(const std::vector<uint8_t>& frame, int width, int height, int w, int h) {
    std::vector<int> column_of(static_cast<size_t>(width));
    // Computed once for all rows: with width 5 and w 2, columns 0 to 4 map to 0, 0, 0, 1, 1.
    for (int x = 0; x < width; ++x) column_of[size_t(x)] = int(int64_t(x) * w / width);
    std::vector<uint8_t> small(size_t(w) * size_t(h), 0);
    const uint8_t* from = frame.data();
    for (int y = 0; y < height; ++y, from += width) {
        uint8_t* to = small.data() + size_t(int64_t(y) * h / height) * size_t(w);
        for (int x = 0; x < width; ++x) {
            uint8_t& shown = to[column_of[size_t(x)]];
            shown = std::max(shown, from[x]);
        }
    }
    return small;
}
