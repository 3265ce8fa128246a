#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Memory that reads as 0 until it is written, and costs no time before: fresh pages that
// the system zeroes when they are first touched. Blocks of several megabytes are mapped
// in 2 MiB pages where the system gives them, so that a large screen's drawing takes a
// page fault every 2 MiB, not every 4 KiB.
void* zeroed_block(size_t bytes);  // null when there is no memory
void free_zeroed_block(void* block, size_t bytes);

// Elements made without a value are left as zeroed_block gave them, 0.
template <typename T>
struct zeroed_allocator {
    using value_type = T;
    zeroed_allocator() = default;
    template <typename U>
    zeroed_allocator(const zeroed_allocator<U>&) {}
    T* allocate(size_t n) {
        if (void* p = zeroed_block(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) { free_zeroed_block(p, n * sizeof(T)); }
    template <typename U>
    void construct(U*) {}
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...);
    }
    template <typename U>
    bool operator==(const zeroed_allocator<U>&) const {
        return true;
    }
};

// A pixel's relaxed atomic load and store, in the compilers' own terms: the browser's C++
// library has no std::atomic_ref.
inline uint8_t load_pixel(const uint8_t* pixel) { return __atomic_load_n(pixel, __ATOMIC_RELAXED); }
inline void store_pixel(uint8_t* pixel, uint8_t colour) { __atomic_store_n(pixel, colour, __ATOMIC_RELAXED); }

// The screen's memory: one byte a pixel holding a colour number of the palette.
// Row 0 is the top row; 0 <= x < width, 0 <= y < height.
// Several threads may draw at once and a display read the pixels meanwhile, so while a
// figure is drawn every store and load of a pixel is a relaxed atomic one (store_pixel,
// at, copy_pixels), a plain byte move on x86-64.
struct framebuffer {
    int width;
    int height;
    std::vector<uint8_t, zeroed_allocator<uint8_t>> pixels;  // width * height, row after row, all 0 (black) at start

    framebuffer(int w, int h);
    uint8_t at(int x, int y) const { return load_pixel(&pixels[size_t(y) * size_t(width) + size_t(x)]); }
};

// count pixels from index `first`, row after row, into `to`.
void copy_pixels(const framebuffer& fb, size_t first, size_t count, uint8_t* to);

// The 16-colour palette as 0xRRGGBB: 0 is black, 15 is white.
constexpr int palette_size = 16;
extern const uint32_t palette[palette_size];
