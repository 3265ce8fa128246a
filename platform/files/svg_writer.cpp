#include "platform/files/svg_writer.h"

#include <cstring>

namespace {

// Paths are split so that no element grows without bound.
constexpr int segments_per_path = 1000;

// The text at `to`, without its terminating zero; returns the end.
template <size_t size>
char* put(char* to, const char (&text)[size]) {
    std::memcpy(to, text, size - 1);
    return to + size - 1;
}

// "00" to "99", two characters a number.
constexpr struct digit_pairs {
    char text[200];
    constexpr digit_pairs() : text() {
        for (int i = 0; i < 100; ++i) text[2 * i] = char('0' + i / 10), text[2 * i + 1] = char('0' + i % 10);
    }
} pairs;

char* put_pair(char* to, unsigned u) {  // u < 100
    std::memcpy(to, &pairs.text[2 * u], 2);
    return to + 2;
}

// v in decimal at `to`, at most 11 characters; returns the end. Coordinates on a screen
// have up to five digits, most three: those take no division loop.
char* put_number(char* to, int v) {
    if (v < 0) *to++ = '-';
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    if (u < 10) {
        *to = char('0' + u);
        return to + 1;
    }
    if (u < 100) return put_pair(to, u);
    if (u < 1000) {
        *to = char('0' + u / 100);
        return put_pair(to + 1, u % 100);
    }
    if (u < 10000) return put_pair(put_pair(to, u / 100), u % 100);
    int digits = 1;
    for (unsigned rest = u; rest >= 10; rest /= 10) ++digits;
    char* end = to + digits;
    for (char* p = end; p != to; u /= 10) *--p = char('0' + u % 10);
    return end;
}

}  // namespace

svg_writer::svg_writer(FILE* out, int width, int height) : out_(out) {
    std::fprintf(out_,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                 "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n"
                 "<g transform=\"translate(0.5 0.5)\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1\" "
                 "stroke-linecap=\"square\" shape-rendering=\"crispEdges\">\n",
                 width, height, width, height, width, height);
}

void svg_writer::write_out() {
    std::fwrite(pending_, 1, size_t(pending_length_), out_);
    pending_length_ = 0;
}

void svg_writer::segment(int x1, int y1, int x2, int y2) {
    if (pending_length_ + most_segment_bytes > block) write_out();
    char* p = pending_ + pending_length_;
    if (in_path_ == 0 || in_path_ == segments_per_path || x1 != last_x_ || y1 != last_y_) {
        if (in_path_ > 0) p = put(p, "\"/>\n");
        p = put(p, "<path d=\"M");
        p = put_number(p, x1);
        *p++ = ' ';
        p = put_number(p, y1);
        in_path_ = 0;
    }
    *p++ = 'L';
    p = put_number(p, x2);
    *p++ = ' ';
    p = put_number(p, y2);
    pending_length_ = int(p - pending_);
    ++in_path_;
    last_x_ = x2;
    last_y_ = y2;
}

bool svg_writer::finish() {
    write_out();
    if (in_path_ > 0) std::fputs("\"/>\n", out_);
    in_path_ = 0;
    std::fputs("</g>\n</svg>\n", out_);
    return !std::ferror(out_);
}
