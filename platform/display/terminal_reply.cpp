#include "platform/display/terminal_reply.h"

#include <vector>

namespace {

// One control sequence ESC [ [?] n;n;... final.
struct control_sequence {
    bool private_marker = false;
    std::vector<long> numbers;
    char final = 0;
};

constexpr long largest_number = 1 << 20;
// A character cell of a real terminal is a few dozen pixels; a size outside this range is
// no answer, and the screen's size in pixels computed from it always fits an int.
constexpr long largest_cell_side = 1024;

bool is_cell_side(long n) { return n >= 1 && n <= largest_cell_side; }

// Reads the sequence that starts after "ESC [" at `at`; false when it is cut short.
bool read_sequence(std::string_view bytes, size_t& at, control_sequence& seq) {
    if (at < bytes.size() && bytes[at] == '?') seq.private_marker = true, ++at;
    long number = 0;
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c >= '0' && c <= '9') {
            if (number < largest_number) number = number * 10 + (c - '0');
        } else if (c == ';') {
            seq.numbers.push_back(number);
            number = 0;
        } else {
            seq.numbers.push_back(number);
            seq.final = c;
            ++at;
            return true;
        }
    }
    return false;
}

}  // namespace

terminal_reply parse_terminal_reply(std::string_view bytes) {
    terminal_reply reply;
    for (size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string_view::npos;) {
        at += 2;
        control_sequence seq;
        if (!read_sequence(bytes, at, seq)) break;
        if (seq.final == 'c' && seq.private_marker) {
            reply.complete = true;
            for (size_t i = 1; i < seq.numbers.size(); ++i) reply.sixel |= seq.numbers[i] == 4;
            break;
        }
        if (seq.final == 't' && seq.numbers.size() == 3 && seq.numbers[0] == 6 && is_cell_side(seq.numbers[1]) &&
            is_cell_side(seq.numbers[2])) {
            reply.cell_height = int(seq.numbers[1]);
            reply.cell_width = int(seq.numbers[2]);
        }
    }
    return reply;
}
