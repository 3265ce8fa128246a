#pragma once
#include <cstdio>

#include "platform/framebuffer.h"

// Writes the framebuffer to `out` as a PNG of its size: a 4-bit image over the
// 16-colour palette. false when libpng or the stream fails.
bool write_png(const framebuffer& fb, FILE* out);
