#include "platform/display/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/console/codepage.h"
#include "platform/console/keyboard.h"
#include "platform/console/raw_terminal.h"
#include "platform/undo_on_exit.h"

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

long now_ns(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// What the drawing thread and the window's thread share, under `lock`.
struct mailbox {
    std::mutex lock;
    std::condition_variable changed;  // a key came, or the window closed
    std::vector<uint8_t> frame;  // the framebuffer as last handed over
    bool frame_waiting = false;  // handed over and not yet taken by the window
    std::deque<int> keys;  // pressed and not yet taken, oldest first
    bool stop = false;  // graphics closes: the window's thread is to end
    std::atomic<bool> lost = false;  // the display's connection broke; set before `closed`
    std::atomic<bool> closed = false;  // by the user, or lost; the window's thread then ends
    bool answered = false;  // the display server answered, or there is none
    bool abandoned = false;  // it did not answer in time: the window is not to open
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

// The window itself, on the window's thread from start to end.
class sdl_window {
public:
    sdl_window(int width, int height, mailbox& box) : width_(width), height_(height), box_(box) {}
    ~sdl_window() {
        // SDL_Quit destroys the window but not its renderer.
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // The failures of requests about a window already destroyed arrive while
        // on_request_failed still takes them: SDL_Quit gives Xlib's default back.
        if (x_sync && watched) x_sync(info_.info.x11.display, False);
        SDL_Quit();
    }
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    // "" when SDL's video has started on a display that answered, else why it has not.
    std::string connect() {
        // Ctrl-C must reach the platform's own handler, which ends the program with status 130.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Only a desktop counts as a display: SDL would otherwise fall back to its offscreen
        // video, which shows nothing. Wayland's library complains on stderr where no session
        // names it, so it is tried only where one does. SDL_VIDEODRIVER still overrides this.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
        errno = 0;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (errno == EMFILE || errno == ENFILE)
                return std::string("cannot connect to the display: ") + std::strerror(errno);
            return failure("no display to open a window on",
                           "run it on a desktop, where DISPLAY or WAYLAND_DISPLAY is set");
        }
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
        if (!window_) return failure("cannot open a window", "check the display");
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_) {
            SDL_RenderSetLogicalSize(renderer_, width_, height_);
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        }
        if (!texture_)
            return failure(
                "cannot show a " + std::to_string(width_) + "x" + std::to_string(height_) + " screen in a window",
                "set a smaller SELFSIM_SIZE");
        SDL_ShowWindow(window_);
        SDL_VERSION(&info_.version);
        if (!SDL_GetWindowWMInfo(window_, &info_)) info_.subsystem = SDL_SYSWM_UNKNOWN;
        events_ = info_.subsystem == SDL_SYSWM_X11 ? ConnectionNumber(info_.info.x11.display) : -1;
        frame_.assign(size_t(width_) * size_t(height_), 0);
        upload();
        present();
        return "";
    }

    // Until the user closes the window or graphics closes. Blocks between events: on the
    // events' descriptor and the mailbox's pipe once SDL's queue and Xlib's are empty.
    void run() {
        for (;;) {
            if (!take_events()) return;
            struct pollfd fds[2] = {{box_.wake[0], POLLIN, 0}, {events_, POLLIN, 0}};
            while (poll(fds, events_ < 0 ? 1 : 2, events_ < 0 ? event_check_ms : -1) < 0 && errno == EINTR) {}
            char drained[64];
            while (read(box_.wake[0], drained, sizeof drained) > 0) {}
            // The events first: a window destroyed meanwhile is drawn on no more.
            if (!take_events() || !look_in_box()) return;
        }
    }

private:
    std::string failure(const std::string& what, const char* advice) const {
        return what + " (" + SDL_GetError() + "): " + advice;
    }

    // Takes the events waiting, the picture drawn again once after them where they may
    // have spoiled it; false when the window has been closed.
    bool take_events() {
        bool spoiled = false;
        // Presenting may read events into Xlib's queue, where poll() does not see them;
        // so SDL pumps them over until a round brings none.
        for (bool any = true; any;) {
            any = false;
            SDL_PumpEvents();
            SDL_Event event;
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                any = true;
                if (!take(event, spoiled)) {
                    close();
                    return false;
                }
            }
            if (spoiled) present();
            spoiled = false;
        }
        return true;
    }

    // Records what the event means; false when the window has been closed.
    bool take(const SDL_Event& event, bool& spoiled) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            // Uncovered, resized, moved, shown: any of them may have spoiled the picture.
            spoiled |= event.window.event != SDL_WINDOWEVENT_HIDDEN && event.window.event != SDL_WINDOWEVENT_MINIMIZED;
            break;
        case SDL_KEYDOWN:
            if (const auto code = key_code(event.key.keysym)) box_.key(*code);
            break;
        case SDL_SYSWMEVENT:
            return !destroyed(*event.syswm.msg);
        }
        return true;
    }

    void close() {
        {
            const std::lock_guard held(box_.lock);
            box_.closed = true;
        }
        box_.changed.notify_all();
    }

    bool destroyed(const SDL_SysWMmsg& msg) const {
        return msg.subsystem == SDL_SYSWM_X11 && info_.subsystem == SDL_SYSWM_X11 &&
               msg.msg.x11.event.type == DestroyNotify &&
               msg.msg.x11.event.xdestroywindow.window == info_.info.x11.window;
    }

    // Shows a frame handed over since the last look; false when graphics closes.
    bool look_in_box() {
        {
            const std::lock_guard held(box_.lock);
            if (box_.stop) return false;
            if (!box_.frame_waiting) return true;
            frame_.swap(box_.frame);
            box_.frame_waiting = false;
        }
        upload();
        present();
        return true;
    }

    void upload() {
        void* texels;
        int pitch;
        if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) return;
        uint32_t argb[palette_size];
        for (int c = 0; c < palette_size; ++c) argb[c] = 0xff000000u | palette[c];
        const uint8_t* from = frame_.data();
        for (int y = 0; y < height_; ++y, from += width_) {
            uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<char*>(texels) + ptrdiff_t(y) * pitch);
            for (int x = 0; x < width_; ++x) to[x] = argb[from[x]];
        }
        SDL_UnlockTexture(texture_);
    }

    void present() {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    const int width_, height_;
    mailbox& box_;
    SDL_SysWMinfo info_ = {};  // what the window is to its window system
    int events_ = -1;  // the descriptor its events arrive on, -1 where SDL does not tell it
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint8_t> frame_;  // what the texture holds
};

// While it lives, a key typed in the terminal on standard input (in raw mode) goes to
// the mailbox, 0 at end of input. Nothing when standard input is not a terminal.
class terminal_keys {
public:
    explicit terminal_keys(mailbox& box) : box_(box) {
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
        if (!fds[1].revents) box_.key(std::max(0, read_key(STDIN_FILENO)));
    }

    mailbox& box_;
    raw_terminal raw_;
    int stop_[2] = {-1, -1};
    std::thread reader_;
};

// The libraries' own code at exit (the GL library's) would wait for the Xlib lock that
// the stopped window's thread holds: the program ends with its status without it.
void end_without_the_libraries(int status, void*) {
    std::fflush(stdout);
    _exit(status);
}

// A display server that takes the connection and never answers would hang the start.
constexpr auto answer_wait = std::chrono::seconds(2);

class window_display : public display {
public:
    ~window_display() override {
        if (!thread_.joinable()) return;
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
        thread_.detach();
        on_exit(end_without_the_libraries, nullptr);
    }

    // "" when the window is open, else why it is not.
    std::string open(const framebuffer& fb) {
        if (box_.wake[0] < 0) return std::string("cannot open a window: ") + std::strerror(errno);
        std::promise<std::string> opened;
        std::future<std::string> result = opened.get_future();
        thread_ = std::thread([this, opened = std::move(opened), w = fb.width, h = fb.height]() mutable {
            {
                sdl_window window(w, h, box_);
                std::string why_not = window.connect();
                bool abandoned;
                {
                    const std::lock_guard held(box_.lock);
                    box_.answered = true;
                    abandoned = box_.abandoned;
                    box_.changed.notify_all();
                }
                if (why_not.empty() && !abandoned) why_not = window.open();
                opened.set_value(why_not);
                if (why_not.empty()) window.run();
            }
            const std::lock_guard held(box_.lock);
            box_.finished = true;
            box_.changed.notify_all();
        });
        {
            std::unique_lock held(box_.lock);
            if (!box_.changed.wait_for(held, answer_wait, [this] { return box_.answered; })) {
                box_.abandoned = true;
                return "the display does not answer within 2 s: check DISPLAY";
            }
        }
        const std::string why_not = result.get();
        if (!why_not.empty()) {
            thread_.join();
            return why_not;
        }
        // Only now that the window shows it: a figure too large for it costs no copy.
        box_.frame.assign(fb.pixels.size(), 0);
        return "";
    }

    // The window's thread, waiting on a display that does not answer, keeps its mailbox.
    bool abandoned() {
        const std::lock_guard held(box_.lock);
        return box_.abandoned;
    }

    const char* gone() const override {
        static constexpr auto closed = cp866("окно закрыто до конца рисования");
        static constexpr auto lost = cp866("связь с дисплеем потеряна до конца рисования");
        return !box_.closed ? nullptr : box_.lost ? lost.c_str() : closed.c_str();
    }

    void figure_grew(const framebuffer& fb) override {
        if (box_.closed) return;
        // The coarse clock costs a few nanoseconds, and its milliseconds are fine enough here.
        const long now = now_ns(CLOCK_MONOTONIC_COARSE);
        if (now < next_hand_over_) return;
        const long copy_ns = hand_over(fb);
        next_hand_over_ = now + std::max(hand_over_interval_ns, intervals_per_copy * copy_ns);
    }

    int wait_key(const framebuffer& fb) override {
        hand_over(fb);
        const terminal_keys terminal(box_);
        std::unique_lock held(box_.lock);
        box_.changed.wait(held, [this] { return !box_.keys.empty() || box_.closed; });
        if (box_.keys.empty()) return 0;
        const int key = box_.keys.front();
        box_.keys.pop_front();
        return key;
    }

private:
    // Returns how long the copy took, in nanoseconds.
    long hand_over(const framebuffer& fb) {
        const long start = now_ns(CLOCK_MONOTONIC);
        bool wake;
        {
            const std::lock_guard held(box_.lock);
            copy_pixels(fb, 0, fb.pixels.size(), box_.frame.data());
            wake = !box_.frame_waiting;
            box_.frame_waiting = true;
        }
        if (wake) box_.wake_window();
        return now_ns(CLOCK_MONOTONIC) - start;
    }

    mailbox box_;
    std::thread thread_;
    long next_hand_over_ = 0;
};

// Kept to the end, never destroyed: its thread may still wake up to it.
window_display* not_answering = nullptr;

}  // namespace

std::unique_ptr<display> open_window(const framebuffer& fb, std::string& reason) {
    auto shown = std::make_unique<window_display>();
    reason = shown->open(fb);
    if (shown->abandoned()) not_answering = shown.release();
    if (!reason.empty()) return nullptr;
    return shown;
}
