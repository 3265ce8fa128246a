/*
 * Draws the same segments with Cairo and with SDL2, each into an image in memory that its peer
 * object owns. A constructor paints the background black and leaves white as the current colour,
 * so draw() only issues lines and then flushes. The Cairo setup and stroke loop are shared by the
 * image and SVG paths, which keeps their output alike.
 */
#include "bench/peers.h"

#include <SDL.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cstring>
#include <stdexcept>

namespace {

// The item size is 1, so fwrite returns bytes; a short write becomes a Cairo error, which the
// callers see as a failed status.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
}

void prepare(cairo_t* cr, int width, int height) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_source_rgb(cr, 1, 1, 1);
}

void stroke_each(cairo_t* cr, const segment_list& segments) {
    for (const segment& s : segments) {
        // Whole coordinates are pixel corners in Cairo: pixel 3 spans 3 to 4, so its centre is
        // 3.5.
        cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
        cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
        cairo_stroke(cr);
    }
}

}  // namespace

struct cairo_peer::state {
    cairo_surface_t* surface;
    cairo_t* cr;
};

cairo_peer::cairo_peer(int width, int height) : s_(new state) {
    s_->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    s_->cr = cairo_create(s_->surface);
    // cairo_create on a failed surface returns a context in an error state, so this one check
    // covers both calls.
    if (cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo: no image surface");
    prepare(s_->cr, width, height);
}

cairo_peer::~cairo_peer() {
    cairo_destroy(s_->cr);
    cairo_surface_destroy(s_->surface);
    delete s_;
}

void cairo_peer::draw(const segment_list& segments) {
    stroke_each(s_->cr, segments);
    cairo_surface_flush(s_->surface);
}

void cairo_peer::load(const framebuffer& fb) {
    // Cairo must finish pending drawing before its pixels are touched directly, and be told
    // afterwards through mark_dirty, or it may use stale contents.
    cairo_surface_flush(s_->surface);
    unsigned char* data = cairo_image_surface_get_data(s_->surface);
    const int stride = cairo_image_surface_get_stride(s_->surface);
    // The bounds are the framebuffer's, so it must be no larger than the surface. The stride is in
    // bytes, hence the offset is added before the cast.
    for (int y = 0; y < fb.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < fb.width; ++x) row[x] = palette[fb.at(x, y)];
    }
    cairo_surface_mark_dirty(s_->surface);
}

bool cairo_peer::write_png(FILE* out) {
    return cairo_surface_write_to_png_stream(s_->surface, write_to_file, out) == CAIRO_STATUS_SUCCESS;
}

bool cairo_peer::write_svg(const segment_list& segments, int width, int height, FILE* out) {
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(write_to_file, out, width, height);
    cairo_t* cr = cairo_create(surface);
    prepare(cr, width, height);
    stroke_each(cr, segments);
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so the status is read after it to catch late
    // write errors, and before the surface is released.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

struct sdl_peer::state {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
};

sdl_peer::sdl_peer(int width, int height) : s_(new state) {
    s_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    s_->renderer = s_->surface ? SDL_CreateSoftwareRenderer(s_->surface) : nullptr;
    if (!s_->renderer) throw std::runtime_error(std::string("SDL2: ") + SDL_GetError());
    SDL_SetRenderDrawColor(s_->renderer, 0, 0, 0, 255);
    // The clear uses the current draw colour, so black is set before it and white after.
    SDL_RenderClear(s_->renderer);
    SDL_SetRenderDrawColor(s_->renderer, 255, 255, 255, 255);
}

sdl_peer::~sdl_peer() {
    // The renderer draws into the surface, so it goes first.
    SDL_DestroyRenderer(s_->renderer);
    SDL_FreeSurface(s_->surface);
    delete s_;
}

void sdl_peer::draw(const segment_list& segments) {
    for (const segment& s : segments) SDL_RenderDrawLine(s_->renderer, s.x1, s.y1, s.x2, s.y2);
    // SDL may queue lines; the flush makes it carry them out before draw() returns.
    SDL_RenderFlush(s_->renderer);
}
