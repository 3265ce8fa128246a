#include "platform/files/svg_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Paths are split so that no element grows without bound.
constexpr int segments_per_path = 1000;
constexpr int most_segment_bytes = 64;  // "/><path d="M, L and four numbers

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

// "x y" at `to`; returns the end.
char* put_point(char* to, int x, int y) {
    to = put_number(to, x);
    *to++ = ' ';
    return put_number(to, y);
}

}  // namespace

void svg_piece::reserve(size_t bytes) {
    if (length_ + bytes <= capacity_) return;
    const size_t capacity = std::max(2 * capacity_, length_ + bytes + 4096);
    std::unique_ptr<char[]> text(new char[capacity]);
    if (length_ > 0) std::memcpy(text.get(), text_.get(), length_);
    text_ = std::move(text);
    capacity_ = capacity;
}

// As svg_writer::segment(), but where a path opened before the part may go on: its first
// segment keeps its "Mx y", and the L of each segment of its first run is noted, for the
// writer to break the path where it grows full.
void svg_piece::segment(int x1, int y1, int x2, int y2) {
    reserve(most_segment_bytes);
    part& p = open_;
    char* const start = text_.get() + length_;
    char* q = start;
    if (p.segments == 0) {
        p.first_x = x1;
        p.first_y = y1;
        *q++ = 'M';
        q = put_point(q, x1, y1);
        p.lead = size_t(q - start);
    } else if (x1 != p.last_x || y1 != p.last_y || p.in_path == segments_per_path) {
        q = put(q, "\"/>\n<path d=\"M");
        q = put_point(q, x1, y1);
        p.in_path = 0;
    } else if (p.in_path < 0) {
        run_starts_.push_back(length_);
        p.run_end = run_starts_.size();
    }
    *q++ = 'L';
    q = put_point(q, x2, y2);
    if (p.in_path >= 0) ++p.in_path;
    ++p.segments;
    p.last_x = x2;
    p.last_y = y2;
    length_ = size_t(q - text_.get());
    p.end = length_;
}

void svg_piece::end_part() {
    ended_.push_back(open_);
    open_ = part();
    open_.begin = open_.end = length_;
    open_.run_begin = open_.run_end = run_starts_.size();
}

void svg_piece::clear() {
    open_ = part();
    length_ = 0;
    run_starts_.clear();
    ended_.clear();
}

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
        p = put_point(p, x1, y1);
        in_path_ = 0;
    }
    *p++ = 'L';
    p = put_point(p, x2, y2);
    pending_length_ = int(p - pending_);
    ++in_path_;
    last_x_ = x2;
    last_y_ = y2;
}

void svg_writer::copy(const char* from, size_t bytes) {
    if (size_t(pending_length_) + bytes > size_t(block)) {
        write_out();
        if (bytes >= size_t(block)) {
            std::fwrite(from, 1, bytes, out_);
            return;
        }
    }
    std::memcpy(pending_ + pending_length_, from, bytes);
    pending_length_ += int(bytes);
}

void svg_writer::write(const svg_piece& piece, size_t part) {
    const svg_piece::part& p = piece.part_at(part);
    if (p.segments == 0) return;
    const char* const text = piece.text_.get();
    const std::vector<size_t>& starts = piece.run_starts_;
    size_t from = p.begin;
    if (in_path_ > 0 && in_path_ < segments_per_path && p.first_x == last_x_ && p.first_y == last_y_) {
        from += p.lead;  // the open path goes on
    } else {
        static constexpr char close_and_open[] = "\"/>\n<path d=\"";
        const size_t closing = in_path_ > 0 ? 0 : 4;
        copy(close_and_open + closing, sizeof close_and_open - 1 - closing);
        in_path_ = 0;
    }
    ++in_path_;
    // The first run's further segments join the path until it is full; each full path is
    // closed and a new one opened from the end point of the segment before.
    for (size_t s = p.run_begin; s < p.run_end;) {
        const size_t fit = size_t(segments_per_path - in_path_);
        if (p.run_end - s <= fit) {
            in_path_ += int(p.run_end - s);
            break;
        }
        const size_t opening = s + fit, previous_l = opening == p.run_begin ? p.begin + p.lead : starts[opening - 1];
        static constexpr char reopen[] = "\"/>\n<path d=\"M";
        copy(text + from, starts[opening] - from);
        copy(reopen, sizeof reopen - 1);
        copy(text + previous_l + 1, starts[opening] - previous_l - 1);
        from = starts[opening];
        in_path_ = 1;
        s = opening + 1;
    }
    copy(text + from, p.end - from);
    if (p.in_path >= 0) in_path_ = p.in_path;
    last_x_ = p.last_x;
    last_y_ = p.last_y;
}

void svg_writer::finish() {
    write_out();
    if (in_path_ > 0) std::fputs("\"/>\n", out_);
    in_path_ = 0;
    std::fputs("</g>\n</svg>\n", out_);
}
