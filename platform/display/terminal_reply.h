#pragma once
#include <string_view>

// What a terminal answers to the two queries the terminal screen sends when it opens:
// the cell size report (CSI 16 t), then the primary device attributes (CSI c). Every
// terminal answers the second, and in order, so its answer ends the reply.
constexpr std::string_view terminal_queries = "\x1b[16t\x1b[c";

struct terminal_reply {
    bool complete = false;  // the device attributes have arrived
    bool sixel = false;  // they list 4, sixel graphics
    int cell_width = 0, cell_height = 0;  // pixels, 0 when not reported
};

// Reads the answers out of the bytes received so far; anything else among them (keys
// typed ahead, answers to other queries) is skipped.
terminal_reply parse_terminal_reply(std::string_view bytes);
