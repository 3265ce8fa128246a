#include "testing/x_server.h"

#include "testing/child_process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

constexpr int start_timeout_ms = 60000;  // bounds a hang, on a loaded machine too

// Windows come and go and change size under the tests' feet: a request about one that
// changed fails, and the tests look again, where Xlib's default would end the process.
int ignore_error(Display*, XErrorEvent*) { return 0; }

std::optional<std::string> on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string file = (std::filesystem::path(dir) / name).string();
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return std::nullopt;
}

}  // namespace

x_server::x_server(const char* screen_size) {
    const auto xvfb = on_path("Xvfb");
    if (!xvfb) {
        failure_ = "Xvfb is not installed: scripts/bootstrap test installs it";
        return;
    }
    installed_ = true;
    failure_ = "Xvfb did not start";
    // Xvfb writes its display number and a line break on standard output once it accepts
    // clients; what it logs is of no use here. Clients reach it by its abstract socket
    // alone, so that it makes no file in /tmp, nor /tmp/.X11-unix where there is none.
    child_options options;
    options.argv = {*xvfb, "-displayfd", "1", "-screen", "0", screen_size, "-nolisten", "tcp", "-nolisten", "unix"};
    options.in_child = [] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        reopen(2, "/dev/null", O_WRONLY);
    };
    xvfb_ = std::make_unique<child_process>(options);
    xvfb_->read_until([&] { return xvfb_->out.find('\n') != std::string::npos; }, start_timeout_ms);
    const std::string number = xvfb_->out.substr(0, xvfb_->out.find('\n'));
    if (number.empty() || !(display_ = XOpenDisplay((":" + number).c_str()))) return;
    XSetErrorHandler(ignore_error);
    name_ = ":" + number;
    failure_.clear();
}

x_server::~x_server() { stop(); }

void x_server::stop() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (xvfb_) {
        xvfb_->signal(SIGTERM);
        xvfb_->wait(start_timeout_ms);
    }
    xvfb_.reset();
}

std::string x_server::title(window w) const {
    // SDL gives the name as UTF8_STRING, which XFetchName does not read.
    XTextProperty name = {};
    std::string text;
    if (XGetWMName(display_, w, &name) && name.value) text.assign(reinterpret_cast<char*>(name.value), name.nitems);
    if (name.value) XFree(name.value);
    return text;
}

x_server::window x_server::find(const char* program) const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    window found = 0;
    if (!display_ || !XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    const std::string name = program;
    for (unsigned i = 0; i < count && !found; ++i) {
        const std::string t = title(children[i]);
        XWindowAttributes a;
        if ((t == name || t.starts_with(name + ":")) && XGetWindowAttributes(display_, children[i], &a) &&
            a.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

rgb_image x_server::grab(window w) const {
    rgb_image shot;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return shot;
    XImage* x = XGetImage(display_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!x) return shot;
    shot.width = a.width;
    shot.height = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px) shot.pixels.push_back(uint32_t(XGetPixel(x, px, y)) & 0xffffff);
    XDestroyImage(x);
    return shot;
}

void x_server::resize(window w, unsigned width, unsigned height) const {
    XMoveResizeWindow(display_, w, 0, 0, width, height);
    XFlush(display_);
}

void x_server::ask_to_close(window w) const {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XFlush(display_);
}

void x_server::destroy(window w) const {
    XDestroyWindow(display_, w);
    XFlush(display_);
}

void x_server::kill_client(window w) const {
    XKillClient(display_, w);
    XFlush(display_);
}
