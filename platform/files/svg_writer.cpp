#include "platform/files/svg_writer.h"

#include <cstring>

namespace {

// Paths are split so that no element grows without bound.
constexpr int segments_per_path = 1000;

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

// Every piece is at most a few bytes long.
void svg_writer::put(const char* text, int length) {
    if (pending_length_ + length > block) write_out();
    std::memcpy(pending_ + pending_length_, text, size_t(length));
    pending_length_ += length;
}

void svg_writer::put_number(int v) {
    char digits[12];
    char* p = digits + sizeof digits;
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    do *--p = char('0' + u % 10);
    while (u /= 10);
    if (v < 0) *--p = '-';
    put(p, int(digits + sizeof digits - p));
}

void svg_writer::segment(int x1, int y1, int x2, int y2) {
    if (in_path_ == 0 || in_path_ == segments_per_path || x1 != last_x_ || y1 != last_y_) {
        if (in_path_ > 0) put("\"/>\n", 4);
        put("<path d=\"M", 10);
        put_number(x1);
        put(" ", 1);
        put_number(y1);
        in_path_ = 0;
    }
    put("L", 1);
    put_number(x2);
    put(" ", 1);
    put_number(y2);
    ++in_path_;
    last_x_ = x2;
    last_y_ = y2;
}

bool svg_writer::finish() {
    if (in_path_ > 0) put("\"/>\n", 4);
    in_path_ = 0;
    write_out();
    std::fputs("</g>\n</svg>\n", out_);
    return !std::ferror(out_);
}
