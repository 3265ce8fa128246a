#pragma once
#include <cstdio>

#include "bench/segments.h"
#include "platform/raster/framebuffer.h"

// What a developer would otherwise draw lines with, on a 32-bit image in memory, white on
// black, one call per segment.

// Cairo, antialiasing off, 1 px lines with square caps (a zero-length line is a pixel),
// through pixel centres; one move_to, line_to and stroke a segment.
class cairo_peer {
public:
    cairo_peer(int width, int height);
    ~cairo_peer();
    cairo_peer(const cairo_peer&) = delete;
    cairo_peer& operator=(const cairo_peer&) = delete;
    void draw(const segment_list& segments);
    // Makes the framebuffer's pixels the surface's.
    void load(const framebuffer& fb);
    // The surface as a PNG to `out`.
    bool write_png(FILE* out);
    // The segments as an SVG document to `out`, drawn as draw() draws them.
    static bool write_svg(const segment_list& segments, int width, int height, FILE* out);

private:
    struct state;
    state* s_;
};

// SDL2's software renderer on a surface; SDL_RenderDrawLine a segment, flushed at the end.
class sdl_peer {
public:
    sdl_peer(int width, int height);
    ~sdl_peer();
    sdl_peer(const sdl_peer&) = delete;
    sdl_peer& operator=(const sdl_peer&) = delete;
    void draw(const segment_list& segments);

private:
    struct state;
    state* s_;
};
