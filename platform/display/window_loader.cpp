#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/display/window.h"

// The window's code and SDL2, with the libraries SDL2 loads, are a part of their own,
// opened only when a window is to be tried: a run that draws into a file or the terminal
// loads none of them. The part lies at SELFSIM_WINDOW_PART from the program's folder.

namespace {

std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) == sizeof path) return ".";
    const std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/'));
}

using open_function = display* (*)(const framebuffer& fb, std::string& reason);

// The part's open_window, or null with the reason.
open_function window_part(std::string& reason) {
    static std::string why_not;
    static const open_function open = [] {
        const std::string path = program_folder() + "/" SELFSIM_WINDOW_PART;
        void* part = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = part ? dlsym(part, "open_window_part") : nullptr;
        if (!entry) why_not = std::string("the window part cannot be loaded: ") + dlerror();
        return reinterpret_cast<open_function>(entry);
    }();
    reason = why_not;
    return open;
}

}  // namespace

bool window_may_open() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason) {
    const open_function open = window_part(reason);
    return std::unique_ptr<display>(open ? open(fb, reason) : nullptr);
}
