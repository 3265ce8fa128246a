#pragma once
// Reads a sixel image back for the tests.
#include <cstdint>
#include <string>
#include <vector>

struct sixel_image {
    int width = 0, height = 0;         // from the raster attributes
    std::vector<int64_t> pixels;       // 0xRRGGBB, row after row; -1 where nothing was painted
    std::string error;                 // empty when the image is well formed
    int64_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// `sixel` is one device control string, ESC P ... q ... ESC \, and nothing else.
sixel_image decode_sixel(const std::string& sixel);
