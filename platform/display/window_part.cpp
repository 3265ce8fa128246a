#include "platform/display/window.h"

// The window part's entries, which the programs look up by their names.
extern "C" [[gnu::visibility("default")]] display* open_window_part(const framebuffer& fb, std::string& reason) {
    return open_window(fb, reason).release();
}

extern "C" [[gnu::visibility("default")]] bool window_reachable_part(std::string& reason) {
    return window_reachable(reason);
}
