#include "platform/display/window_inside.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/terminal_text.h"
#include "platform/base/threads.h"
#include "platform/display/sdl_window.h"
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
            run_window(
                width, height, kept, box_, [this] { return watch_.answer(); },
                [&opened](const std::string& why_not) { opened.set_value(why_not); });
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
        const std::string reason_found = video_start_refusal();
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
