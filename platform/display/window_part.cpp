#include "platform/display/window.h"

// The window part's one entry, which the programs look up by its name.
extern "C" [[gnu::visibility("default")]] display* open_window_part(const framebuffer& fb, std::string& reason) {
    return open_window(fb, reason).release();
}
