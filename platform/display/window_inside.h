#pragma once
#include <cstdint>
#include <string>

#include "platform/display/window_part.h"

// What the part's C entry points (window_entries.cpp) call of the window (window.cpp),
// in C++, with its reasons as strings; the entry points make them the boundary's C types
// and keep every exception inside the part.

// Why SDL's video does not start here; "" where it does.
std::string video_refusal();
// Why no window opens; "" with the window in `opened`.
std::string opening_refusal(int width, int height, const uint32_t* palette, window_part*& opened);
window_part_moment window_moment(window_part& window);
uint8_t* window_frame(window_part& window);
void window_frame_done(window_part& window, const char* title);
int window_wait_key(window_part& window, int terminal);
void close_window(window_part* window);
