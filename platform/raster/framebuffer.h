#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The screen's memory: one byte a pixel holding a colour number of the palette.
// Row 0 is the top row; 0 <= x < width, 0 <= y < height.
struct framebuffer {
    int width;
    int height;
    std::vector<uint8_t> pixels;  // width * height, row after row, all 0 (black) at start

    framebuffer(int w, int h);
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The 16-colour palette as 0xRRGGBB: 0 is black, 15 is white.
constexpr int palette_size = 16;
extern const uint32_t palette[palette_size];
