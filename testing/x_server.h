#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

#include "testing/png_reader.h"

struct _XDisplay;
class child_process;

// A private X server (Xvfb) on a display number it picks itself, gone with this object
// or with the process that made it.
class x_server {
public:
    using window = unsigned long;

    explicit x_server(const char* screen_size);
    ~x_server();
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    // Why there is no server: "" when it runs; what is missing, or that it did not start.
    const std::string& failure() const { return failure_; }
    bool installed() const { return installed_; }
    // DISPLAY=..., for a program's environment.
    std::string setting() const { return "DISPLAY=" + name_; }

    // The shown top-level window of the program: titled with its name, alone or followed
    // by a colon and its state; or 0.
    window find(const char* program) const;
    std::string title(window w) const;
    // The window's pixels; none when it cannot be read (gone, or not wholly on the screen).
    rgb_image grab(window w) const;
    // Moves the window to the top-left corner too, so that all of it can be grabbed.
    void resize(window w, unsigned width, unsigned height) const;
    // What a window manager sends when the user clicks the window's close button.
    void ask_to_close(window w) const;
    // What other programs may do: destroy the window, or end its program's connection
    // (as xdotool windowclose and windowkill do); or the server ends, its clients' connections with it.
    void destroy(window w) const;
    void kill_client(window w) const;
    void stop();

private:
    std::string failure_;
    bool installed_ = false;
    std::unique_ptr<child_process> xvfb_;
    _XDisplay* display_ = nullptr;
    std::string name_;
};
