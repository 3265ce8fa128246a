#pragma once
#include <string>

#include "platform/raster/framebuffer.h"

// The smallest factor f >= 1 at which the framebuffer, each f x f block of pixels shown as
// one, fits in room_width x room_height pixels; 0 when the room is empty.
int sixel_scale(const framebuffer& fb, int room_width, int room_height);

// Appends the framebuffer as one sixel image of ceil(width / factor) x ceil(height / factor)
// pixels in the palette's colours, each pixel painted, a block taking its highest colour
// number so that a lit pixel is never lost. factor >= 1.
void append_sixel(std::string& out, const framebuffer& fb, int factor);
