/*
 * Parses a "WxH" size strictly, each side by `parse_side`, and words the refusal.
 */
#include "platform/base/settings.h"

#include "platform/base/terminal_text.h"

namespace {

constexpr int largest_side = 32767;
constexpr int smallest_side = 2;

bool parse_side(const char*& p, int& value) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Tested after every digit, so `v` never passes 327679 and a long row of digits cannot
        // overflow.
        if (v > largest_side) return false;
    }
    value = int(v);
    return v >= smallest_side;
}

}  // namespace

bool parse_size(const char* text, int& width, int& height) {
    const char* p = text;
    // Locals keep the caller's values untouched when the second side fails, as in "640x1".
    int w, h;
    if (!parse_side(p, w) || (*p != 'x' && *p != 'X')) return false;
    ++p;
    if (!parse_side(p, h) || *p != '\0') return false;
    width = w;
    height = h;
    return true;
}

std::string size_wanted() { return say(": нужно ШИРИНАxВЫСОТА, каждая от 2 до 32767, например 1920x1080"); }
