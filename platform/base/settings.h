#pragma once
#include <string>

#include "platform/base/refusal.h"

// The platform's whole configuration, read in one place: from the environment
// (environment_settings.cpp), in the browser build from the page (platform/web):
//   SELFSIM_OUTPUT  a .png or .svg file written once the figure is complete
//   SELFSIM_SIZE    WxH, the screen's size in pixels (default 640x480)
//   SELFSIM_DRIVER  window, terminal or none (unset: detected)
//   SELFSIM_THREADS N, the threads that draw a figure (unset: one for each 65536 lines of the
//   figure, at most one a CPU the program may use) and, at most one a CPU, compress a PNG
enum class driver_choice { detect, window, terminal, none };
enum class output_format { none, png, svg };

struct platform_settings {
    std::string output_path;
    output_format format = output_format::none;
    int width = 640;
    int height = 480;
    driver_choice driver = driver_choice::detect;
    int threads = 0;  // 0 when not set
    refusal error;  // of a malformed variable
};

platform_settings read_settings();

// "WxH" with 2 <= W, H <= 32767, so that every pixel has a 16-bit coordinate and
// the screen has a width and a height to divide by.
bool parse_size(const char* text, int& width, int& height);
// What a size must be, for the user's terminal: told after the text that parse_size refused.
std::string size_wanted();

constexpr int most_threads = 1024;
