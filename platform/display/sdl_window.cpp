#include "platform/display/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/base/codepage.h"
#include "platform/base/terminal_text.h"
#include "platform/display/frame_reduction.h"

namespace {

// The mailbox of the window whose display connection the handlers below watch, and
// Xlib's XSync.
mailbox* watched = nullptr;
int (*x_sync)(Display*, Bool) = nullptr;

// Xlib ends the process when this returns, on the window's thread, whose static
// destructors would then join that very thread. So the thread stops here for good, and
// the drawing thread ends the program as for a closed window.
int on_connection_lost(Display*) {
    {
        const std::lock_guard held(watched->lock);
        watched->lost = true;
        watched->closed = true;
        watched->changed.notify_all();
    }
    watched->wake_window();
    for (;;) pause();
}

// A request about the window after another program destroyed it fails: its DestroyNotify
// closes the window (take()); Xlib's default would end the process.
int on_request_failed(Display*, XErrorEvent*) { return 0; }

// On X11, through the Xlib that SDL has loaded.
void watch_x11_connection(mailbox& box) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    watched = &box;
    if (auto set = reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler")))
        set(on_connection_lost);
    if (auto set = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(xlib, "XSetErrorHandler")))
        set(on_request_failed);
    x_sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(xlib, "XSync"));
    dlclose(xlib);
}

// Where the events' descriptor is not known, the window looks at its events and the
// mailbox this often.
constexpr int event_check_ms = 30;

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

// `what` (code page 866), SDL's own words in brackets, then the advice.
std::string failure(const char* what, const char* advice) {
    return terminal_text(what) + " (" + SDL_GetError() + "): " + terminal_text(advice);
}

// SDL's video takes a few descriptors of its own (the display's connection, its event
// pipes); with fewer free it fails, and tells only that it found no display.
constexpr int descriptors_for_video = 8;

// The descriptors the process may still open.
int free_descriptors() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT_MAX;
    DIR* open_ones = opendir("/proc/self/fd");
    if (!open_ones) return errno == EMFILE || errno == ENFILE ? 0 : INT_MAX;
    long count = -3;  // ".", ".." and the directory's own descriptor
    while (readdir(open_ones)) ++count;
    closedir(open_ones);
    return int(std::max<long>(0, long(limit.rlim_cur) - count));
}

// The window's first size: the largest whole zoom of the frame that fits the display,
// or the frame shrunk to fit when even 1x does not.
void first_window_size(int width, int height, int& w, int& h) {
    w = width;
    h = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    const int zoom = std::min(usable.w / width, usable.h / height);
    if (zoom >= 1) {
        w *= zoom;
        h *= zoom;
        return;
    }
    const double shrink = std::min(double(usable.w) / width, double(usable.h) / height);
    w = std::max(1, int(width * shrink));
    h = std::max(1, int(height * shrink));
}

// SDL's video on a desktop; false where there is none, with errno set where the system
// refused what it needs.
bool start_video() {
    // Ctrl-C must reach the platform's own handler, which ends the program with status 130.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Only a desktop counts as a display: SDL would otherwise fall back to its offscreen
    // video, which shows nothing. Wayland's library complains on stderr where no session
    // names it, so it is tried only where one does. SDL_VIDEODRIVER still overrides this.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    errno = 0;
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

std::string no_video() {
    // Out of descriptors SDL finds no display, for a reason of the system's own.
    if (errno == EMFILE || errno == ENFILE || free_descriptors() < descriptors_for_video)
        return say("не удаётся подключиться к дисплею: ") + error_text(errno == ENFILE ? ENFILE : EMFILE);
    const auto advice = cp866("запустите программу на рабочем столе, где задан DISPLAY или WAYLAND_DISPLAY");
    // Where no display is named, SDL's words (in English) would add nothing to ours.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return say("нет дисплея, на котором открыть окно: ") + terminal_text(advice.c_str());
    return failure(cp866("нет дисплея, на котором открыть окно").c_str(), advice.c_str());
}

// The window itself, on the window's thread from start to end.
class sdl_window {
public:
    sdl_window(int width, int height, const colours& palette, mailbox& box)
        : width_(width), height_(height), box_(box) {
        for (int c = 0; c < palette_size; ++c) argb_[c] = 0xff000000u | palette[size_t(c)];
    }
    ~sdl_window() {
        // SDL_Quit destroys the window but not its renderer.
        if (full_) SDL_DestroyTexture(full_);
        if (reduced_) SDL_DestroyTexture(reduced_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // The failures of requests about a window already destroyed arrive while
        // on_request_failed still takes them: SDL_Quit gives Xlib's default back.
        if (x_sync && info_.subsystem == SDL_SYSWM_X11) x_sync(info_.info.x11.display, False);
        SDL_Quit();
    }
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    // "" when SDL's video has started, else why it has not.
    std::string connect() {
        if (!start_video()) return no_video();
        watch_x11_connection(box_);
        // Another program may destroy the window: its DestroyNotify comes as a system event.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return "";
    }

    // "" when the window is open, else why it is not.
    std::string open() {
        int w, h;
        first_window_size(width_, height_, w, h);
        // Hidden until it has its renderer, which may make the window anew.
        window_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!window_) return failure(cp866("не удаётся открыть окно").c_str(), cp866("проверьте дисплей").c_str());
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return failure(cp866("не удаётся рисовать в окне").c_str(), cp866("проверьте дисплей").c_str());
        if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0) {
            if (info.max_texture_width > 0) largest_texture_width_ = info.max_texture_width;
            if (info.max_texture_height > 0) largest_texture_height_ = info.max_texture_height;
        }
        // A frame larger than the largest texture is only ever shown reduced.
        if (width_ <= largest_texture_width_ && height_ <= largest_texture_height_)
            full_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        SDL_ShowWindow(window_);
        SDL_VERSION(&info_.version);
        if (!SDL_GetWindowWMInfo(window_, &info_)) info_.subsystem = SDL_SYSWM_UNKNOWN;
        events_ = info_.subsystem == SDL_SYSWM_X11 ? ConnectionNumber(info_.info.x11.display) : -1;
        frame_.assign(size_t(width_) * size_t(height_), 0);
        present();
        return "";
    }

    // Until the user closes the window or graphics closes. Blocks between events: on the
    // events' descriptor and the mailbox's pipe once SDL's queue and Xlib's are empty.
    void run() {
        for (;;) {
            // Presenting may read events into Xlib's queue, where poll() does not see them;
            // so SDL pumps them over until a round brings none.
            // The picture is drawn again once a round's events are all taken, so that a
            // window destroyed by another client (unmapped, then destroyed) is never drawn
            // into after it is gone: the GL driver may crash on a destroyed drawable.
            for (bool any = true; any;) {
                any = false;
                spoiled_ = false;
                SDL_PumpEvents();
                SDL_Event event;
                while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                    any = true;
                    if (!take(event)) {
                        close();
                        return;
                    }
                }
                if (spoiled_) present();
            }
            struct pollfd fds[2] = {{box_.wake[0], POLLIN, 0}, {events_, POLLIN, 0}};
            while (poll(fds, events_ < 0 ? 1 : 2, events_ < 0 ? event_check_ms : -1) < 0 && errno == EINTR) {}
            char drained[64];
            while (read(box_.wake[0], drained, sizeof drained) > 0) {}
            if (!look_in_box()) return;
        }
    }

private:
    // Records what the event means; false when the window has been closed.
    bool take(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                return false;
            // Uncovered, resized, moved, shown: any of them may have spoiled the picture.
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                spoiled_ = true;
                break;
            }
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) box_.escape = true;
            if (const auto code = key_code(event.key.keysym)) box_.key(*code);
            break;
        case SDL_SYSWMEVENT:
            return !destroyed(*event.syswm.msg);
        }
        return true;
    }

    bool destroyed(const SDL_SysWMmsg& msg) const {
        return msg.subsystem == SDL_SYSWM_X11 && info_.subsystem == SDL_SYSWM_X11 &&
               msg.msg.x11.event.type == DestroyNotify &&
               msg.msg.x11.event.xdestroywindow.window == info_.info.x11.window;
    }

    void close() {
        {
            const std::lock_guard held(box_.lock);
            box_.closed = true;
        }
        box_.changed.notify_all();
    }

    // Shows a frame handed over since the last look; false when graphics closes.
    // No SDL call under the mailbox's lock: a connection lost in it would have Xlib's
    // handler (on_connection_lost) wait for that lock for good.
    bool look_in_box() {
        bool new_title;
        {
            const std::lock_guard held(box_.lock);
            if (box_.stop) return false;
            if (!box_.frame_waiting) return true;
            frame_.swap(box_.frame);
            box_.frame_waiting = false;
            full_stale_ = reduced_stale_ = true;
            new_title = box_.title != title_;
            if (new_title) title_ = box_.title;
        }
        if (new_title) SDL_SetWindowTitle(window_, title_.c_str());
        present();
        return true;
    }

    // The frame letterboxed in the window: pixel for pixel at 1x and above, scaled
    // nearest-neighbour; below 1x reduced, a shown pixel lit when any pixel under it is.
    void present() {
        int out_w, out_h;
        if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
        const double zoom = std::min(double(out_w) / width_, double(out_h) / height_);
        const int shown_w = std::max(1, int(width_ * zoom)), shown_h = std::max(1, int(height_ * zoom));
        const SDL_Rect place = {(out_w - shown_w) / 2, (out_h - shown_h) / 2, shown_w, shown_h};
        SDL_Texture* shown = full_;
        if (zoom < 1 || !full_) {
            reduce(std::min({shown_w, width_, largest_texture_width_}),
                   std::min({shown_h, height_, largest_texture_height_}));
            shown = reduced_;
        } else if (full_stale_) {
            upload(full_, frame_, width_, height_);
            full_stale_ = false;
        }
        SDL_RenderClear(renderer_);
        if (shown) SDL_RenderCopy(renderer_, shown, nullptr, &place);
        SDL_RenderPresent(renderer_);
    }

    // The frame reduced to w x h (at most its own size) in reduced_ (frame_reduction.h),
    // made anew only when the frame or the size changed.
    void reduce(int w, int h) {
        if (!reduced_stale_ && w == reduced_w_ && h == reduced_h_) return;
        if (w != reduced_w_ || h != reduced_h_) {
            if (reduced_) SDL_DestroyTexture(reduced_);
            reduced_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            reduced_w_ = w;
            reduced_h_ = h;
        }
        reduced_stale_ = false;
        if (!reduced_) return;
        upload(reduced_, reduce_frame(frame_, width_, height_, w, h), w, h);
    }

    void upload(SDL_Texture* texture, const std::vector<uint8_t>& pixels, int w, int h) const {
        void* texels;
        int pitch;
        if (SDL_LockTexture(texture, nullptr, &texels, &pitch) != 0) return;
        const uint8_t* from = pixels.data();
        for (int y = 0; y < h; ++y, from += w) {
            uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<char*>(texels) + ptrdiff_t(y) * pitch);
            for (int x = 0; x < w; ++x) to[x] = argb_[from[x]];
        }
        SDL_UnlockTexture(texture);
    }

    const int width_, height_;
    mailbox& box_;
    uint32_t argb_[palette_size];  // the palette, opaque
    SDL_SysWMinfo info_ = {};  // what the window is to its window system
    int events_ = -1;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int largest_texture_width_ = INT16_MAX, largest_texture_height_ = INT16_MAX;
    SDL_Texture* full_ = nullptr;  // the frame pixel for pixel; none when too large for a texture
    SDL_Texture* reduced_ = nullptr;  // the frame reduced to reduced_w_ x reduced_h_
    int reduced_w_ = 0, reduced_h_ = 0;
    bool full_stale_ = true, reduced_stale_ = true;  // the frame has changed since they were made
    bool spoiled_ = false;  // an event of this round asks for the picture again
    std::vector<uint8_t> frame_;  // the frame last handed over
    std::string title_ = program_invocation_short_name;
};

}  // namespace

std::string video_start_refusal() {
    const std::string why_not = start_video() ? "" : no_video();
    SDL_Quit();
    return why_not;
}

void run_window(int width, int height, const colours& palette, mailbox& box, const std::function<bool()>& wanted,
                const std::function<void(const std::string&)>& told) {
    sdl_window window(width, height, palette, box);
    std::string why_not = window.connect();
    // Abandoned, it opens no window: the program has gone on without one.
    const bool waited_for = wanted();
    if (waited_for && why_not.empty()) why_not = window.open();
    told(why_not);
    if (waited_for && why_not.empty()) window.run();
}
