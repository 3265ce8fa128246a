#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

// Segments recorded apart from the file, on another thread, and written later in call
// order by svg_writer::write(): the text of every segment formatted, and where a segment
// of the part's first run may open a new path, which only the file's own path can tell.
// Parts follow one another in a piece, each recorded as if it came first.
class svg_piece {
public:
    void segment(int x1, int y1, int x2, int y2);
    // The segments from now on are a new part.
    void end_part();
    // No parts left, the memory kept.
    void clear();

private:
    friend class svg_writer;
    struct part {
        size_t begin = 0, end = 0;  // its text
        size_t lead = 0;  // bytes of "Mx y" before the first segment's L
        size_t run_begin = 0, run_end = 0;  // in run_starts: the first run's segments after its first
        int first_x = 0, first_y = 0, last_x = 0, last_y = 0;
        int in_path = -1;  // segments in the last path once a path opened in the part, else -1
        size_t segments = 0;
    };
    const part& part_at(size_t i) const { return i < ended_.size() ? ended_[i] : open_; }
    void reserve(size_t bytes);

    // What segment() changes, kept together in the piece itself, away from other pieces'.
    part open_;
    size_t length_ = 0, capacity_ = 0;
    std::unique_ptr<char[]> text_;
    std::vector<size_t> run_starts_;  // where each segment's L is
    std::vector<part> ended_;
};

// Streams a drawing to `out` as a standalone SVG of the screen's size on black: every
// segment() is one white segment, in call order, with the pixel end points given. A
// segment that starts where the previous one ended goes on with L in the same path.
// Pixel centres sit on the integer coordinates through a half-pixel translation of the
// group, and square caps show a zero-length segment as its one pixel.
class svg_writer {
public:
    svg_writer(FILE* out, int width, int height);
    void segment(int x1, int y1, int x2, int y2);
    // The segments of one part of a piece, the same bytes as segment() for each.
    void write(const svg_piece& piece, size_t part);
    // Writes the end of the document. A failed write is left in the stream's error flag,
    // for the one who closes the stream (output_file::commit) to report.
    void finish();

private:
    void write_out();
    void copy(const char* from, size_t bytes);

    FILE* out_;
    // Segments are formatted here and written in blocks of this size: a line's few
    // bytes would otherwise cost a call of the stream each.
    static constexpr int block = 1 << 16;
    char pending_[block];
    int pending_length_ = 0;
    int last_x_ = 0, last_y_ = 0;
    int in_path_ = 0;  // segments in the open path element; 0 when none is open
};
