#include "platform/files/png_writer.h"

#include "platform/base/codepage.h"
#include "platform/console/console.h"

// The browser has no zlib, and its page never asks for a PNG file: it makes the PNG of the
// canvas's pixels itself.
refusal write_png(const framebuffer&, FILE*, int, const std::string& path) {
    return path + say(": PNG здесь делает страница, а не программа");
}
