/*
 * Clears O_NONBLOCK on standard input and output once per run, keeping the flags found for an undo
 * action that sets them again at exit.
 */
#include "platform/console/blocking_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/undo_on_exit.h"

namespace {

constexpr int streams[] = {STDIN_FILENO, STDOUT_FILENO};
int flags_found[2] = {-1, -1};  // where O_NONBLOCK was set, the flags as found

// Async-signal-safe, for the undo.
void give_back(const void* = nullptr) {
    for (int i = 0; i < 2; ++i)
        if (flags_found[i] >= 0) fcntl(streams[i], F_SETFL, flags_found[i]);
}

}  // namespace

void make_streams_blocking() {
    static bool done = false;
    if (done) return;
    done = true;
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        const int flags = fcntl(streams[i], F_GETFL);
        // Where both streams share one open file description, clearing the first clears the
        // second, whose entry stays -1 and which give_back restores through the first.
        if (flags < 0 || !(flags & O_NONBLOCK) || fcntl(streams[i], F_SETFL, flags & ~O_NONBLOCK) != 0) continue;
        flags_found[i] = flags;
        any = true;
    }
    if (!any) return;
    push_undo(give_back);
}
