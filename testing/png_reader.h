#pragma once
// Reads a PNG back for the tests: its pixels as 0xRRGGBB, row after row.
#include <cstdint>
#include <string>
#include <vector>

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// false when the file is not a PNG libpng can read.
bool read_png(const std::string& path, rgb_image& image);
