#pragma once
// The window's SDL side, on the window's thread (sdl_window.cpp), and what it shares with
// the drawing thread (window.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/raster/framebuffer.h"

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

using colours = std::array<uint32_t, palette_size>;  // 0xRRGGBB

// Starts SDL's video on a desktop and leaves it again: "" where it starts, else why not.
std::string video_start_refusal();

// The window's thread from start to end: SDL's video started, then, where `wanted()` still
// holds (the program may have gone on without a window), the window opened; `told` says
// "" or why not, and the open window lives until the user closes it or graphics closes
// (box.stop); SDL is left at the end.
void run_window(int width, int height, const colours& palette, mailbox& box, const std::function<bool()>& wanted,
                const std::function<void(const std::string&)>& told);
