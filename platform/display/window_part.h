#pragma once
#include <stddef.h>
#include <stdint.h>

// What the window part and the programs pass each other: C types alone, since each has a
// C++ run-time of its own. The part allocates and frees what it makes, throws nothing out
// and calls none of the programs' code. window_part_entries() is its one entry, found by name.

extern "C" {

// One open window, made and freed by the part alone.
struct window_part;

// A refusal across the boundary: the reason in the terminal's encoding, NUL-terminated,
// "" when all is well; a longer reason is cut.
struct window_refusal {
    char text[2048];
};

// What a call returns beside its own results: done, refused with a reason, or the part
// could not get the memory or the thread it needed.
enum window_part_outcome { window_part_done, window_part_refused, window_part_out_of_memory };

// While the figure is drawn: to stop it (Esc, or the window closed or lost), not yet time
// to show it again, or time.
enum window_part_moment { window_part_stop, window_part_later, window_part_now };

// wait_key's result, beside a key's code (>= 0): the terminal given may be read.
enum { window_part_terminal_key = -1, window_part_key_out_of_memory = -2 };

// In the order of use; one call at a time for a window.
struct window_part_calls {
    // Whether SDL's video starts here; connects to the display server and leaves again.
    int (*reachable)(window_refusal* reason);
    // A window for a width x height framebuffer whose colour numbers index `palette`
    // (palette_size colours, 0xRRGGBB, read during the call), in *opened.
    int (*open)(int width, int height, const uint32_t* palette, window_part** opened, window_refusal* reason);
    // While the figure is drawn, whether to show it now: a window_part_moment.
    int (*moment)(window_part* window);
    // The frame to fill, width * height colour numbers, row after row; the window waits
    // for it until frame_done, which hands it over with its title (UTF-8).
    uint8_t* (*frame)(window_part* window);
    int (*frame_done)(window_part* window, const char* title);
    // The code of the next key pressed in the window, 0 when it closes first; or
    // window_part_terminal_key when `terminal` (a descriptor, -1 for none) has a key first.
    int (*wait_key)(window_part* window, int terminal);
    void (*close)(window_part* window);
};

const window_part_calls* window_part_entries();

}
