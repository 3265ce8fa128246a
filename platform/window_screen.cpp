#include "platform/window_screen.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <thread>

#include "platform/exit_guard.h"
#include "platform/terminal.h"

namespace {

// The growing figure is shown 30 times a second: smooth to the eye, and each showing
// (a palette conversion, an upload, a present) costs well under a millisecond.
constexpr long present_interval_ns = 1'000'000'000 / 30;

long now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

bool is_modifier(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

// The key's first code, as the console gives it: its character, or 0 for a key of two
// codes (arrows, function keys); none for a modifier pressed alone, which is no key.
// Ctrl-C interrupts the program as it does in the terminal.
std::optional<int> key_code(const SDL_Keysym& key) {
    if (is_modifier(key.scancode)) return std::nullopt;
    if ((key.mod & KMOD_CTRL) && key.sym == SDLK_c) raise(SIGINT);
    return key.sym > 0 && key.sym < 128 ? key.sym : 0;
}

// The window's first size: the largest whole zoom of the frame that fits the display,
// or the frame shrunk to fit when even 1x does not.
void first_window_size(const framebuffer& fb, int& w, int& h) {
    w = fb.width;
    h = fb.height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    const int zoom = std::min(usable.w / fb.width, usable.h / fb.height);
    if (zoom >= 1) {
        w *= zoom;
        h *= zoom;
        return;
    }
    const double shrink = std::min(double(usable.w) / fb.width, double(usable.h) / fb.height);
    w = std::max(1, int(fb.width * shrink));
    h = std::max(1, int(fb.height * shrink));
}

// While it lives, a key typed in the terminal on standard input (in raw mode) reaches
// the window's event queue as an SDL_USEREVENT whose code is the key, 0 at end of input.
// Nothing when standard input is not a terminal.
class terminal_keys {
public:
    terminal_keys() {
        if (!raw_.active() || pipe(stop_) != 0) return;
        reader_ = std::thread([this] { read_one(); });
    }
    ~terminal_keys() {
        if (!reader_.joinable()) return;
        const char stop = 0;
        while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {}
        reader_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    terminal_keys(const terminal_keys&) = delete;
    terminal_keys& operator=(const terminal_keys&) = delete;

private:
    void read_one() {
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0 && errno == EINTR) {}
        if (fds[1].revents) return;
        SDL_Event event = {};
        event.type = SDL_USEREVENT;
        event.user.code = std::max(0, read_key(STDIN_FILENO));
        SDL_PushEvent(&event);
    }

    raw_terminal raw_;
    int stop_[2] = {-1, -1};
    std::thread reader_;
};

class window_screen : public screen_driver {
public:
    window_screen(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, const framebuffer& fb)
        : window_(window), renderer_(renderer), texture_(texture), next_present_(now_ns() + present_interval_ns) {
        present(fb);
    }
    ~window_screen() override { shut_down(); }

    void drawing(const framebuffer& fb) override {
        const long now = now_ns();
        if (now < next_present_) return;
        next_present_ = now + present_interval_ns;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (!take(event)) {
                shut_down();
                end_program(0);
            }
        present(fb);
    }

    int wait_key(const framebuffer& fb) override {
        present(fb);
        const terminal_keys terminal;
        SDL_Event event;
        while (keys_.empty()) {
            if (!SDL_WaitEvent(&event) || !take(event)) return 0;
            if (stale_) present(fb);
        }
        const int key = keys_.front();
        keys_.pop_front();
        return key;
    }

private:
    // Records what the event means; false when the window has been closed.
    bool take(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            stale_ = true;
            break;
        case SDL_KEYDOWN:
            if (const auto code = key_code(event.key.keysym)) keys_.push_back(*code);
            break;
        case SDL_USEREVENT:
            keys_.push_back(event.user.code);
            break;
        }
        return true;
    }

    void present(const framebuffer& fb) {
        void* texels;
        int pitch;
        if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
            uint32_t argb[palette_size];
            for (int c = 0; c < palette_size; ++c) argb[c] = 0xff000000u | palette[c];
            const uint8_t* from = fb.pixels.data();
            for (int y = 0; y < fb.height; ++y, from += fb.width) {
                uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<char*>(texels) + ptrdiff_t(y) * pitch);
                for (int x = 0; x < fb.width; ++x) to[x] = argb[from[x]];
            }
            SDL_UnlockTexture(texture_);
        }
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        stale_ = false;
    }

    void shut_down() {
        if (!window_) return;
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
        window_ = nullptr;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    long next_present_;
    bool stale_ = false;  // uncovered or resized since the last present
    std::deque<int> keys_;  // pressed and not yet taken, oldest first
};

std::unique_ptr<screen_driver> give_up(std::string& reason, const std::string& what, const char* advice) {
    reason = what + " (" + SDL_GetError() + "): " + advice;
    SDL_Quit();
    return nullptr;
}

}  // namespace

std::unique_ptr<screen_driver> open_window_screen(const framebuffer& fb, std::string& reason) {
    // Ctrl-C must reach the platform's own handler, which ends the program with status 130.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Only a desktop counts as a display: SDL would otherwise fall back to its offscreen
    // video, which shows nothing. Wayland's library complains on stderr where no session
    // names it, so it is tried only where one does. SDL_VIDEODRIVER still overrides this.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return give_up(reason, "no display to open a window on",
                       "run it on a desktop, where DISPLAY or WAYLAND_DISPLAY is set");
    int w, h;
    first_window_size(fb, w, h);
    SDL_Window* window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!window) return give_up(reason, "cannot open a window", "check the display");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_Texture* texture = nullptr;
    if (renderer) {
        SDL_RenderSetLogicalSize(renderer, fb.width, fb.height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, fb.width,
                                    fb.height);
    }
    // SDL_Quit destroys the window and its renderer.
    if (!texture)
        return give_up(reason,
                       "cannot show a " + std::to_string(fb.width) + "x" + std::to_string(fb.height) + " screen in a window",
                       "set a smaller SELFSIM_SIZE");
    return std::make_unique<window_screen>(window, renderer, texture, fb);
}
