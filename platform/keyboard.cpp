// getch() of platform/console.h: where the key comes from depends on the graphics state.
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/terminal.h"

int getch() {
    if (graphics_is_open()) return graphics_wait_key();
    if (!isatty(STDIN_FILENO)) {
        const int c = std::getchar();
        return c == EOF ? 0 : c;
    }
    const raw_terminal raw;
    const int key = read_key(STDIN_FILENO);
    return key < 0 ? 0 : key;
}
