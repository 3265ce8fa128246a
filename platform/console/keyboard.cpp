/*
 * Reads keys from a file descriptor, using poll timeouts to tell where a key's bytes end. read_key
 * blocks for one key and drops its tail, while escape_typed takes what is waiting and keeps it for
 * the caller. console_key holds raw mode around a single read_key.
 */
#include "platform/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console/raw_terminal.h"

namespace {

// The rest of a key sequence arrives within a few milliseconds of its first byte.
constexpr int sequence_gap_ms = 30;
constexpr char escape = 0x1b;

}  // namespace

int read_key(int fd) {
    unsigned char first;
    ssize_t n;
    while ((n = read(fd, &first, 1)) < 0 && errno == EINTR) {}
    if (n != 1) return -1;
    if (first == 0x1b || first >= 0x80) {
        struct pollfd p = {fd, POLLIN, 0};
        unsigned char rest[64];
        while (poll(&p, 1, sequence_gap_ms) > 0 && (p.revents & POLLIN) && read(fd, rest, sizeof rest) > 0) {}
    }
    return first;
}

bool escape_typed(int fd, std::string& typed) {
    const size_t old_size = typed.size();
    bool any = false;
    // The first poll does not wait; a later one waits 30 ms, and only after bytes ending in Esc.
    for (int gap = 0;; gap = sequence_gap_ms) {
        struct pollfd p = {fd, POLLIN, 0};
        char bytes[256];
        ssize_t n;
        if (poll(&p, 1, gap) <= 0 || !(p.revents & POLLIN) || (n = read(fd, bytes, sizeof bytes)) <= 0) break;
        typed.append(bytes, size_t(n));
        any = true;
        if (typed.back() != escape) break;  // else wait a moment for the rest of a sequence
    }
    if (!any) return false;
    // Only the new bytes are judged: ESC [ A is an arrow key, while ESC at the end or before
    // another ESC counts as pressed alone.
    for (size_t i = old_size; i < typed.size(); ++i)
        if (typed[i] == escape && (i + 1 == typed.size() || typed[i + 1] == escape)) return true;
    return false;
}

int console_key() {
    if (!isatty(STDIN_FILENO)) {
        const int c = std::getchar();
        return c == EOF ? 0 : c;
    }
    const raw_terminal raw;
    const int key = read_key(STDIN_FILENO);
    return key < 0 ? 0 : key;
}
