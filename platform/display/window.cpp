#include "platform/display/window_inside.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/terminal_text.h"
#include "platform/base/threads.h"
#include "platform/display/frame_reduction.h"
#include "platform/raster/framebuffer.h"

// SDL lives on a thread of its own, the window's thread: it opens the window, waits on
// its events and presents the frames it is handed. So the drawing never waits for the
// display server, which may take milliseconds to take a frame; it only copies the
// framebuffer now and then. The drawing thread makes no SDL call: it wakes the window's
// thread through a pipe, so nothing can reach SDL while its window is being destroyed.

namespace {

// The growing figure is handed to the window 30 times a second, smooth to the eye; a
// frame so large that copying it takes more than 1/50 of that time is handed over less
// often, so that the copies never cost the drawing more than 2 per cent.
constexpr long hand_over_interval_ns = 1'000'000'000 / 30;
constexpr long intervals_per_copy = 50;

// What the drawing thread and the window's thread share, under `lock`.
struct mailbox {
    std::mutex lock;
    std::condition_variable changed;  // a key came, or the window closed
    std::vector<uint8_t> frame;  // the framebuffer as last handed over
    bool frame_waiting = false;  // handed over and not yet taken by the window
    std::string title;  // UTF-8, as last handed over
    std::deque<int> keys;  // pressed and not yet taken, oldest first
    bool stop = false;  // graphics closes: the window's thread is to end
    std::atomic<bool> lost = false;  // the display's connection broke; set before `closed`
    std::atomic<bool> closed = false;  // by the user, or lost; the window's thread then ends
    std::atomic<bool> escape = false;  // pressed; during the drawing it stops it
    bool finished = false;  // the window's thread is done with SDL and with this mailbox
    int wake[2] = {-1, -1};  // a byte in it has the window's thread look here

    mailbox() {
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~mailbox() {
        close(wake[0]);
        close(wake[1]);
    }
    mailbox(const mailbox&) = delete;
    mailbox& operator=(const mailbox&) = delete;

    void wake_window() {
        const char byte = 0;
        while (write(wake[1], &byte, 1) < 0 && errno == EINTR) {}
    }

    void key(int code) {
        {
            const std::lock_guard held(lock);
            keys.push_back(code);
        }
        changed.notify_all();
    }
};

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

// A display server that takes the connection and never answers would hang the program:
// SDL's video starts on a thread of its own, which the program waits for this long. A
// display that has not answered by then counts as none for the rest of the run; its
// thread, stuck, is left to end with the program.
constexpr auto answer_wait = std::chrono::seconds(2);
std::atomic<bool> display_silent = false;

std::string silent_reason() { return say("дисплей не отвечает 2 с: проверьте DISPLAY"); }

// Between a thread that starts SDL's video and the one that waits for it.
struct answer_watch {
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    bool abandoned = false;  // no longer waited for: the thread is to leave SDL alone

    // On the starting thread, once SDL_Init has returned; false when abandoned meanwhile.
    bool answer() {
        const std::lock_guard held(lock);
        answered = true;
        changed.notify_all();
        return !abandoned;
    }
    // On the waiting thread; false, the display silent from now on, after answer_wait.
    bool wait() {
        std::unique_lock held(lock);
        if (changed.wait_for(held, answer_wait, [this] { return answered; })) return true;
        abandoned = true;
        display_silent = true;
        return false;
    }
};

using colours = std::array<uint32_t, palette_size>;  // 0xRRGGBB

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
        if (!renderer_)
            return failure(cp866("не удаётся рисовать в окне").c_str(), cp866("проверьте дисплей").c_str());
        if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0) {
            if (info.max_texture_width > 0) largest_texture_width_ = info.max_texture_width;
            if (info.max_texture_height > 0) largest_texture_height_ = info.max_texture_height;
        }
        // A frame larger than the largest texture is only ever shown reduced.
        if (width_ <= largest_texture_width_ && height_ <= largest_texture_height_)
            full_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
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
            for (bool any = true; any;) {
                any = false;
                SDL_PumpEvents();
                SDL_Event event;
                while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                    any = true;
                    if (!take(event)) {
                        close();
                        return;
                    }
                }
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
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            // Uncovered, resized, moved, shown: any of them may have spoiled the picture,
            // and they come seldom enough to draw it again for each.
            present();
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
    std::vector<uint8_t> frame_;  // the frame last handed over
    std::string title_ = program_invocation_short_name;
};

// While it lives, a key waiting on the terminal's descriptor puts window_part_terminal_key
// in the mailbox: the program reads the key itself. Nothing for a descriptor below 0.
class terminal_watch {
public:
    terminal_watch(mailbox& box, int terminal) : box_(box), terminal_(terminal) {
        if (terminal < 0 || pipe(stop_) != 0) return;
        if (!watcher_.start([this] { watch(); }).empty()) {
            close(stop_[0]);
            close(stop_[1]);
        }
    }
    ~terminal_watch() {
        if (!watcher_.running()) return;
        const char stop = 0;
        while (write(stop_[1], &stop, 1) < 0 && errno == EINTR) {}
        watcher_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    terminal_watch(const terminal_watch&) = delete;
    terminal_watch& operator=(const terminal_watch&) = delete;

private:
    void watch() {
        struct pollfd fds[2] = {{terminal_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0 && errno == EINTR) {}
        if (!fds[1].revents) box_.key(window_part_terminal_key);
    }

    mailbox& box_;
    const int terminal_;
    int stop_[2] = {-1, -1};
    own_thread watcher_;
};

// The one end of the program that is not end_program's (platform/base/undo_on_exit.h),
// which the part cannot reach: should anything end the program by exit() once the window's
// thread is stopped for good, the libraries' own code at exit (the GL library's) would wait
// for the Xlib lock that the thread holds, so the program ends with its status without it.
void end_without_the_libraries(int status, void*) {
    std::fflush(stdout);
    _exit(status);
}

}  // namespace

// A window and its thread, as the drawing thread sees them: what the part's calls take.
struct window_part {
    ~window_part() {
        if (!thread_.running()) return;
        std::unique_lock held(box_.lock);
        box_.stop = true;
        box_.wake_window();
        // A thread stopped for good on a lost connection is left to end with the program.
        box_.changed.wait(held, [this] { return box_.finished || box_.lost; });
        held.unlock();
        if (!box_.lost) {
            thread_.join();
            return;
        }
        thread_.leave();
        on_exit(end_without_the_libraries, nullptr);
    }

    // "" when the window is open, else why it is not.
    std::string open(int width, int height, const uint32_t* palette) {
        if (box_.wake[0] < 0) return say("не удаётся открыть окно: ") + error_text(errno);
        colours kept;
        std::copy_n(palette, palette_size, kept.begin());
        std::promise<std::string> opened;
        std::future<std::string> result = opened.get_future();
        const refusal refused = thread_.start([this, opened = std::move(opened), width, height, kept]() mutable {
            {
                sdl_window window(width, height, kept, box_);
                std::string why_not = window.connect();
                // Abandoned, it opens no window: the program has gone on without one.
                const bool waited_for = watch_.answer();
                if (waited_for && why_not.empty()) why_not = window.open();
                opened.set_value(why_not);
                if (waited_for && why_not.empty()) window.run();
            }
            const std::lock_guard held(box_.lock);
            box_.finished = true;
            box_.changed.notify_all();
        });
        if (!refused.empty()) return say("не удаётся открыть окно: ") + refused;
        if (!watch_.wait()) return silent_reason();
        const std::string why_not = result.get();
        if (!why_not.empty()) {
            thread_.join();
            return why_not;
        }
        // Only now that the window shows it: a figure that no window shows costs no copy.
        box_.frame.assign(size_t(width) * size_t(height), 0);
        return "";
    }

    // The window's thread, waiting on a display that does not answer, keeps its mailbox.
    bool abandoned() {
        const std::lock_guard held(watch_.lock);
        return watch_.abandoned;
    }

    window_part_moment moment() {
        if (box_.closed || box_.escape) return window_part_stop;
        // The coarse clock costs a few nanoseconds, and its milliseconds are fine enough here.
        looked_ns_ = now_ns(CLOCK_MONOTONIC_COARSE);
        return looked_ns_ < next_hand_over_ ? window_part_later : window_part_now;
    }

    // Locks the mailbox until frame_done.
    uint8_t* frame() {
        copy_started_ns_ = now_ns(CLOCK_MONOTONIC);
        box_.lock.lock();
        return box_.frame.data();
    }

    void frame_done(const char* title) {
        bool wake;
        {
            const std::lock_guard held(box_.lock, std::adopt_lock);
            box_.title = title;
            wake = !box_.frame_waiting;
            box_.frame_waiting = true;
        }
        if (wake) box_.wake_window();
        const long copy_ns = now_ns(CLOCK_MONOTONIC) - copy_started_ns_;
        next_hand_over_ = looked_ns_ + std::max(hand_over_interval_ns, intervals_per_copy * copy_ns);
    }

    int wait_key(int terminal) {
        const terminal_watch watch(box_, terminal);
        std::unique_lock held(box_.lock);
        box_.changed.wait(held, [this] { return !box_.keys.empty() || box_.closed; });
        if (box_.keys.empty()) return 0;
        const int key = box_.keys.front();
        box_.keys.pop_front();
        return key;
    }

private:
    mailbox box_;
    answer_watch watch_;
    own_thread thread_;
    long looked_ns_ = 0;  // when moment() last looked at the clock
    long copy_started_ns_ = 0;
    long next_hand_over_ = 0;
};

namespace {

// Kept to the end, never destroyed: its thread may still wake up to it.
window_part* not_answering = nullptr;

}  // namespace

std::string video_refusal() {
    if (display_silent) return silent_reason();
    // Left to a thread that never comes back, else gone with the thread.
    auto* const watch = new answer_watch;
    std::string why_not;
    own_thread connecting;
    const refusal refused = connecting.start([watch, &why_not] {
        const bool reached = start_video();
        const std::string reason_found = reached ? "" : no_video();
        SDL_Quit();
        // why_not is read after the join; once abandoned, it may be gone.
        if (watch->answer()) why_not = reason_found;
    });
    if (!refused.empty()) {
        delete watch;
        return say("не удаётся подключиться к дисплею: ") + refused;
    }
    if (!watch->wait()) {
        connecting.leave();
        return silent_reason();
    }
    connecting.join();
    delete watch;
    return why_not;
}

std::string opening_refusal(int width, int height, const uint32_t* palette, window_part*& opened) {
    if (display_silent) return silent_reason();
    auto shown = std::make_unique<window_part>();
    const std::string why_not = shown->open(width, height, palette);
    if (shown->abandoned()) not_answering = shown.release();
    if (why_not.empty()) opened = shown.release();
    return why_not;
}

window_part_moment window_moment(window_part& window) { return window.moment(); }

uint8_t* window_frame(window_part& window) { return window.frame(); }

void window_frame_done(window_part& window, const char* title) { window.frame_done(title); }

int window_wait_key(window_part& window, int terminal) { return window.wait_key(terminal); }

void close_window(window_part* window) { delete window; }
