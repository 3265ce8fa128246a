#pragma once
#include <cstdio>

#include "platform/raster/framebuffer.h"

// Writes the framebuffer to `out` as a PNG of its size over the 16-colour palette: one
// bit a pixel when it holds only black and the lines' white, four bits otherwise. false
// when libpng or the stream fails.
bool write_png(const framebuffer& fb, FILE* out);
