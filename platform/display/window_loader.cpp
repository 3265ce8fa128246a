#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/console/codepage.h"
#include "platform/console/console.h"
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
using reachable_function = bool (*)(std::string& reason);

struct window_part_entries {
    open_function open = nullptr;
    reachable_function reachable = nullptr;
};

// The part's entries, both or neither; with neither the reason.
const window_part_entries& window_part(std::string& reason) {
    static std::string why_not;
    static const window_part_entries entries = [] {
        const std::string path = program_folder() + "/" SELFSIM_WINDOW_PART;
        window_part_entries found;
        void* part = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (part) {
            found.open = reinterpret_cast<open_function>(dlsym(part, "open_window_part"));
            found.reachable = reinterpret_cast<reachable_function>(dlsym(part, "window_reachable_part"));
        }
        if (!found.open || !found.reachable) {
            const char* system_words = dlerror();
            why_not = terminal_text(cp866("не удаётся загрузить часть программы для окна").c_str()) +
                      (system_words ? std::string(": ") + system_words : "");
            found = {};
        }
        return found;
    }();
    reason = why_not;
    return entries;
}

}  // namespace

bool window_may_open() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason) {
    const window_part_entries& part = window_part(reason);
    return std::unique_ptr<display>(part.open ? part.open(fb, reason) : nullptr);
}

bool window_reachable(std::string& reason) {
    const window_part_entries& part = window_part(reason);
    return part.reachable && part.reachable(reason);
}
