#pragma once
#include <cstdio>
#include <string>

#include "platform/base/refusal.h"
#include "platform/raster/framebuffer.h"

// Writes the framebuffer to `out` as a PNG of its size over the 16-colour palette: one
// bit a pixel when it holds only black and the lines' white, four bits otherwise. A large
// image is packed and compressed in bands of rows on up to `threads` threads, the calling
// one among them; a small one on the calling thread alone. The bytes are the same on any
// number of threads. The refusal names `path`, the file `out` writes, when zlib or the
// stream fails.
refusal write_png(const framebuffer& fb, FILE* out, int threads, const std::string& path);
