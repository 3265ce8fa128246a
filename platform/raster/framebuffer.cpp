#include "platform/raster/framebuffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr size_t huge_page = size_t(2) << 20, small_page = size_t(4) << 10;
// Smaller blocks come from calloc, whose blocks of this size are fresh pages too.
constexpr size_t least_huge_block = 2 * huge_page;

size_t whole_pages(size_t bytes) { return (bytes + small_page - 1) / small_page * small_page; }

}  // namespace

// Mapped with a huge page's worth to spare, whose ends are given back, so that the block
// begins on a huge page.
void* zeroed_block(size_t bytes) {
    if (bytes < least_huge_block) return std::calloc(bytes, 1);
    const size_t mapped = whole_pages(bytes) + huge_page;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    char* const start = static_cast<char*>(map);
    char* const block = start + (huge_page - reinterpret_cast<uintptr_t>(start) % huge_page) % huge_page;
    char* const end = block + whole_pages(bytes);
    if (block != start) munmap(start, size_t(block - start));
    if (end != start + mapped) munmap(end, size_t(start + mapped - end));
    madvise(block, whole_pages(bytes), MADV_HUGEPAGE);  // a hint: without it, small pages
    return block;
}

void free_zeroed_block(void* block, size_t bytes) {
    if (bytes < least_huge_block)
        std::free(block);
    else
        munmap(block, whole_pages(bytes));
}

// Made without values: the zeroed pages are touched first by the drawing.
framebuffer::framebuffer(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}

void copy_pixels(const framebuffer& fb, size_t first, size_t count, uint8_t* to) {
    const uint8_t* from = fb.pixels.data() + first;
    for (size_t i = 0; i < count; ++i) to[i] = load_pixel(from + i);
}

const uint32_t palette[palette_size] = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};
