#pragma once
#include "platform/raster/framebuffer.h"

// The textbook baseline: Cohen-Sutherland clipping of the segment to the screen (the
// crossing points rounded to the nearest pixel), then the plain all-octant Bresenham walk
// between the clipped ends. A clipped line may light other pixels than the walk of the
// whole segment would, since it walks from a rounded crossing point.
void textbook_line(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour);

// The same walk over the whole segment, each pixel tested against the screen: the pixel
// definition that platform/raster/rasterizer.h promises, here as the bench's reference.
void textbook_walk(framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour);
