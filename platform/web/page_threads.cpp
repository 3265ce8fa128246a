#include <emscripten.h>

#include <algorithm>

#include "platform/base/terminal_text.h"
#include "platform/base/threads.h"
#include "platform/web/instances.h"

// The browser's threads: a module has one, and the page makes more of the program, each
// in a worker of its own (engine.js). A crew is the page's instances of the program
// drawing the same figure: each takes the items the page hands out, by index, across all
// of them, and draws into its own framebuffer, which the page joins.

namespace {

// The page's next item of a job of `count`, for this instance, which has drawn `drawn`
// lines so far; -1 when every item is taken.
// clang-format off
EM_ASYNC_JS(double, page_next_item, (double count, double drawn), {
    return await Module.page.nextItem(count, drawn);
});
EM_JS(int, page_instance, (), { return Module.page.settings.instance || 0; });
EM_JS(double, page_stack, (), { return Module.page.settings.stack || 0; });
EM_JS(void, page_crew, (int threads), { if (Module.page.crew) Module.page.crew(threads); });
// clang-format on

// A module makes no thread of its own.
refusal no_thread() { return say("браузер не даёт модулю потоков"); }

}  // namespace

int usable_cpus() { return 1; }

// The browser's engine keeps the module's calls on its own stack, whose size a page cannot
// choose and the C library cannot tell: the page gives it (settings.stack, in bytes), or it
// is told as what a browser's worker was seen to hold. Chromium's held the deepest recursion
// (gencurve with no points) to 1932 levels writing an SVG and 2260 on the canvas, fewer
// while its engine runs the first, larger, machine code of a module: told as 1.75 MiB, the
// stack of 1536 levels (screen/drawing_threads.cpp), so that a deeper figure is refused at
// its question rather than overflow.
size_t stack_limit() {
    const double given = page_stack();
    return given > 0 ? size_t(given) : size_t(7) << 18;
}

// No thread of a greater stack is made: the engine's stack is the one there is.
size_t largest_stack() { return stack_limit(); }

refusal run_with_stack(size_t stack_bytes, const std::function<void()>& work) {
    if (stack_limit() < stack_bytes) return no_thread();
    work();
    return "";
}

refusal own_thread::start_held(std::unique_ptr<work_held>, size_t) {
    thread_ = {};
    return no_thread();
}

void own_thread::join() {}
void own_thread::leave() {}

struct crew::state {
    int threads;
};

crew::crew(int threads, size_t) : state_(std::make_unique<state>(state{std::max(threads, 1)})) {
    page_crew(state_->threads);
}

crew::~crew() = default;

int crew::threads() const { return state_->threads; }

double lines_drawn_here = 0;

void crew::run(size_t count, const item_function& item) {
    const int instance = page_instance();
    for (double i; (i = page_next_item(double(count), lines_drawn_here)) >= 0;) item(size_t(i), instance);
}

// The lines in call order are this instance's alone: it makes and uses every item.
bool crew::run_in_order(size_t count, size_t, const item_function& make, const std::function<bool(size_t)>& use) {
    for (size_t i = 0; i < count; ++i) {
        make(i, 0);
        if (!use(i)) return false;
    }
    return true;
}
