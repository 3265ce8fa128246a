#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/refusal.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/raw_terminal.h"
#include "platform/progress/progress.h"
#include "platform/display/window.h"
#include "platform/display/window_part.h"

// The window's code and SDL2, with the libraries SDL2 loads, are a part of their own,
// opened only when a window is to be tried: a run that draws into a file or the terminal
// loads none of them. The part lies at SELFSIM_WINDOW_PART from the program's folder.

namespace {

// The folder of the program's own file; "" where it cannot be known, and then no part is
// looked for anywhere else: not in the current folder, nor in the loader's search path.
std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) == sizeof path || path[0] != '/') return "";
    const std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/'));
}

// The part's calls, loaded on the first call; null where it cannot be.
refusal load_part(const window_part_calls*& calls) {
    static std::string why_not;
    static const window_part_calls* const found = []() -> const window_part_calls* {
        const std::string folder = program_folder();
        if (folder.empty()) {
            why_not =
                say("не удаётся загрузить часть программы для окна: не видно, где лежит программа (/proc/self/exe)");
            return nullptr;
        }
        const std::string path = folder + "/" SELFSIM_WINDOW_PART;
        using entries_function = const window_part_calls* (*)();
        void* part = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (auto entries = part ? reinterpret_cast<entries_function>(dlsym(part, "window_part_entries")) : nullptr)
            return entries();
        const char* system_words = dlerror();
        why_not = say("не удаётся загрузить часть программы для окна") +
                  (system_words ? std::string(": ") + system_words : "");
        // SDL2, which the package only recommends, is what a system is most likely to lack.
        if (system_words && std::strstr(system_words, "libSDL2"))
            why_not += say("; библиотеку SDL2 ставит пакет libsdl2-2.0-0: apt install libsdl2-2.0-0");
        return nullptr;
    }();
    calls = found;
    return why_not;
}

// The part's outcome as a refusal. What the part lacked memory for ends the program as
// the program's own lack does, thrown in the program's own run-time.
refusal taken(int outcome, const window_refusal& reason) {
    if (outcome == window_part_out_of_memory) throw std::bad_alloc();
    return outcome == window_part_done ? "" : reason.text;
}

// Ctrl-Z on the terminal: the shell gets it back as it was, and after fg it is raw again.
void on_suspend(int) {
    const int saved_errno = errno;
    raw_terminal::stop_program();
    errno = saved_errno;
}

// The terminal whose keys count as the window's: standard input when it is one, else the
// controlling terminal (answers from a pipe or a file) while the program is in its
// foreground, so that a job in the background is not stopped for touching it; -1 for none.
class keys_terminal {
public:
    keys_terminal() {
        if (isatty(STDIN_FILENO)) return;
        fd_ = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0 && tcgetpgrp(fd_) != getpgrp()) close(std::exchange(fd_, -1));
    }
    ~keys_terminal() {
        if (fd_ != STDIN_FILENO && fd_ >= 0) close(fd_);
    }
    keys_terminal(const keys_terminal&) = delete;
    keys_terminal& operator=(const keys_terminal&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = STDIN_FILENO;
};

// The part's window as a display. The title's text, the pixels' copy and the terminal's
// keys are the program's own. Where there is a terminal (keys_terminal), its keys count
// as the window's: it is raw from the window's opening to its end, so that Esc typed
// there stops the drawing, and a key typed during it is kept for the wait.
class part_window : public display {
public:
    part_window(const window_part_calls& part, window_part* window)
        : part_(part), window_(window), raw_(terminal_.fd()), suspend_(raw_, on_suspend) {}
    ~part_window() override { part_.close(window_); }
    part_window(const part_window&) = delete;
    part_window& operator=(const part_window&) = delete;

    bool figure_grew(const framebuffer& fb, const drawing_progress& progress) override {
        const int moment = part_.moment(window_);
        if (moment == window_part_stop) return false;
        if (const long now = now_ms(); raw_.active() && now - keys_checked_ms_ >= key_check_ms) {
            keys_checked_ms_ = now;
            if (escape_typed(terminal_.fd(), typed_)) return false;
        }
        if (moment == window_part_now) hand_over(fb, drawing_status(progress));
        return true;
    }

    int wait_key(const framebuffer& fb) override {
        hand_over(fb, finished_status());
        if (!typed_.empty()) return static_cast<unsigned char>(typed_[0]);
        const int key = part_.wait_key(window_, raw_.active() ? terminal_.fd() : -1);
        if (key == window_part_key_out_of_memory) throw std::bad_alloc();
        return key == window_part_terminal_key ? std::max(0, read_key(terminal_.fd())) : key;
    }

private:
    // status: in code page 866.
    void hand_over(const framebuffer& fb, const std::string& status) {
        const std::string title = cp866_to(status, "UTF-8");
        copy_pixels(fb, 0, fb.pixels.size(), part_.frame(window_));
        if (part_.frame_done(window_, title.c_str()) == window_part_out_of_memory) throw std::bad_alloc();
    }

    const window_part_calls& part_;
    window_part* const window_;
    const keys_terminal terminal_;  // restored by raw_ before it is closed
    const raw_terminal raw_;
    const suspend_handler suspend_;  // put back after the window closes
    std::string typed_;  // on the terminal during the drawing, oldest first
    long keys_checked_ms_ = 0;
};

}  // namespace

bool window_may_open() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

refusal open_window(const framebuffer& fb, std::unique_ptr<display>& shown) {
    const window_part_calls* part;
    if (refusal refused = load_part(part); !part) return refused;
    window_refusal why_not = {};
    window_part* window;
    const refusal refused = taken(part->open(fb.width, fb.height, palette, &window, &why_not), why_not);
    if (window) shown = std::make_unique<part_window>(*part, window);
    return refused;
}

refusal window_reachable() {
    const window_part_calls* part;
    if (refusal refused = load_part(part); !part) return refused;
    window_refusal why_not = {};
    return taken(part->reachable(&why_not), why_not);
}
