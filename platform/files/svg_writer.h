#pragma once
#include <cstdio>

// Streams a drawing to `out` as a standalone SVG of the screen's size on black: every
// segment() is one white segment, in call order, with the pixel end points given. A
// segment that starts where the previous one ended goes on with L in the same path.
// Pixel centres sit on the integer coordinates through a half-pixel translation of the
// group, and square caps show a zero-length segment as its one pixel.
class svg_writer {
public:
    svg_writer(FILE* out, int width, int height);
    void segment(int x1, int y1, int x2, int y2);
    // Writes the end of the document; false when any write to the stream failed.
    bool finish();

private:
    void write_out();

    FILE* out_;
    // Segments are formatted here and written in blocks of this size: a line's few
    // bytes would otherwise cost a call of the stream each.
    static constexpr int block = 1 << 16;
    static constexpr int most_segment_bytes = 64;  // "/><path d="M, L and four numbers
    char pending_[block];
    int pending_length_ = 0;
    int last_x_ = 0, last_y_ = 0;
    int in_path_ = 0;  // segments in the open path element; 0 when none is open
};
