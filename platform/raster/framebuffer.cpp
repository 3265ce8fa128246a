#include "platform/raster/framebuffer.h"

// Made without values: the zeroed pages are touched first by the drawing.
framebuffer::framebuffer(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}

void copy_pixels(const framebuffer& fb, size_t first, size_t count, uint8_t* to) {
    uint8_t* from = const_cast<uint8_t*>(fb.pixels.data()) + first;
    for (size_t i = 0; i < count; ++i) to[i] = std::atomic_ref(from[i]).load(std::memory_order_relaxed);
}

const uint32_t palette[palette_size] = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};
