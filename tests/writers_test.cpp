#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/base/terminal_text.h"
#include "platform/files/output_file.h"
#include "platform/files/png_writer.h"
#include "platform/raster/rasterizer.h"
#include "platform/files/svg_writer.h"
#include "testing/png_reader.h"
#include "tests/run_program.h"

namespace {

std::string svg_of(const std::function<void(svg_writer&)>& draw) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    svg_writer svg(out, 6, 5);
    draw(svg);
    svg.finish();
    EXPECT_FALSE(std::ferror(out));
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(svg_writer, joined_segments_share_a_path_and_keep_unclipped_end_points) {
    const std::string svg = svg_of([](svg_writer& s) {
        s.segment(0, 4, 5, 4);
        s.segment(5, 4, -3, 70000 - 65536);  // joined; off-screen ends are kept as given
        s.segment(2, 2, 2, 2);               // a new start: a new path, a zero-length segment
    });
    EXPECT_NE(svg.find("width=\"6\" height=\"5\" viewBox=\"0 0 6 5\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#000000\""), std::string::npos);
    EXPECT_NE(svg.find("<g transform=\"translate(0.5 0.5)\""), std::string::npos);
    EXPECT_NE(svg.find("<path d=\"M0 4L5 4L-3 4464\"/>\n<path d=\"M2 2L2 2\"/>\n</g>\n</svg>\n"),
              std::string::npos)
        << svg;
}

TEST(svg_writer, an_empty_drawing_is_a_valid_document) {
    const std::string svg = svg_of([](svg_writer&) {});
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 12), "</g>\n</svg>\n");
}

// Runs that fill a path (1000 segments) in every way, each run starting away from where
// the last ended, with negative, wide and zero-length segments.
std::vector<segment> runs_of_segments() {
    std::vector<segment> segments;
    int k = 0;
    const auto point = [&k] { return std::pair{k * 37 % 2001 - 1000, k * 53 % 70001 - 35000}; };
    for (const int run : {1, 999, 1, 1000, 2500, 3, 1001, 2, 998, 1}) {
        auto [x, y] = point();
        for (int i = 0; i < run; ++i) {
            ++k;
            const auto [nx, ny] = i == 5 ? std::pair{x, y} : point();
            segments.push_back({x, y, nx, ny});
            x = nx, y = ny;
        }
        ++k;
    }
    return segments;
}

// Segments recorded apart, in parts of pieces, and written part by part in order, give the
// bytes of the same segments written one by one, wherever the parts begin and end: in a
// path, at its 1000th segment or next to it, at a new start, with empty parts between.
TEST(svg_piece, parts_written_in_order_give_the_bytes_of_the_segments_written_one_by_one) {
    const std::vector<segment> segments = runs_of_segments();
    const std::string one_by_one = svg_of([&](svg_writer& s) {
        for (const segment& g : segments) s.segment(g.x1, g.y1, g.x2, g.y2);
    });
    struct cut {
        std::vector<size_t> part_lengths;  // taken in turn
        size_t parts_per_piece;
    };
    const cut cuts[] = {{{1}, 1},    {{7}, 3},    {{998}, 1},   {{999}, 2},        {{1000}, 1},
                        {{1001}, 4}, {{3000}, 1}, {{1, 0, 2, 1000}, 5}, {{segments.size()}, 1}};
    for (const cut& c : cuts) {
        const std::string in_parts = svg_of([&](svg_writer& s) {
            svg_piece piece;  // one piece used again, as each drawing thread does
            size_t next = 0, turn = 0;
            while (next < segments.size()) {
                size_t parts = 0;
                for (; parts < c.parts_per_piece && next < segments.size(); ++parts) {
                    if (parts > 0) piece.end_part();
                    const size_t end = std::min(segments.size(), next + c.part_lengths[turn++ % c.part_lengths.size()]);
                    for (; next < end; ++next) piece.segment(segments[next].x1, segments[next].y1, segments[next].x2,
                                                             segments[next].y2);
                }
                for (size_t part = 0; part < parts; ++part) s.write(piece, part);
                piece.clear();
            }
        });
        EXPECT_TRUE(in_parts == one_by_one) << "parts of " << c.part_lengths[0] << ", " << c.parts_per_piece
                                            << " a piece";
    }
}

// The IDAT chunks of the PNG file at `path`, each chunk's CRC checked (libpng reads
// past a wrong one in the end chunk).
int image_chunks(const std::string& path) {
    const std::string png = read_file(path);
    int chunks = 0;
    for (size_t at = 8; at + 8 <= png.size();) {
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(png[at + i])); };
        const size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "a chunk cut short";
            break;
        }
        chunks += png.compare(at + 4, 4, "IDAT") == 0;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(4 + length));
        EXPECT_EQ(crc, byte(8 + length) << 24 | byte(9 + length) << 16 | byte(10 + length) << 8 | byte(11 + length))
            << png.substr(at + 4, 4);
        at += 12 + length;
    }
    return chunks;
}

// An F, since it has no symmetry, at widths around a byte's worth of pixels: a figure in
// black and white is written one bit a pixel, one with any other colour four bits a pixel,
// and either must give back every pixel's colour, the padding of the last byte unseen.
TEST(png_writer, writes_every_pixel_in_its_palette_colour) {
    for (const int width : {7, 8, 11, 17})
        for (const uint8_t extra : {uint8_t(0), uint8_t(12)}) {
            framebuffer fb(width, 5);
            draw_line(fb, 1, 0, 1, 4, 15);
            draw_line(fb, 1, 0, width - 1, 0, 15);
            draw_line(fb, 1, 2, 4, 2, 15);
            if (extra) fb.pixels[size_t(4 * width + width - 1)] = extra;
            const std::string path = scratch_folder() + "/figure.png";
            FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_EQ(write_png(fb, out, 1, path), "");
            std::fclose(out);
            rgb_image image;
            const bool read = read_png(path, image);
            EXPECT_EQ(image_chunks(path), 1);
            ASSERT_TRUE(read);
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(image.pixels[size_t(y * width + x)], palette[fb.at(x, y)])
                        << width << " wide, colour " << int(extra) << ": " << x << ',' << y;
        }
}

// A large image is compressed in bands of rows on as many threads as asked for: with a
// width that leaves each row's last byte part full, in lines alone (one bit a pixel) and
// then with other colours (four bits), it reads back as exactly the framebuffer, in the
// same bytes on one thread and on several.
TEST(png_writer, a_large_image_in_bands_reads_back_exactly_on_any_threads) {
    framebuffer fb(2051, 4200);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(0, fb.width - 1), y(0, fb.height - 1), step(-40, 40), colour(1, 15);
    for (int i = 0; i < 20000; ++i) {
        const int x1 = x(random), y1 = y(random);
        draw_line(fb, x1, y1, x1 + step(random), y1 + step(random), 15);
    }
    draw_line(fb, fb.width - 1, 0, fb.width - 1, fb.height - 1, 15);  // in every row's padded byte
    for (const bool colours : {false, true}) {
        if (colours)
            for (int i = 0; i < 20000; ++i)
                fb.pixels[size_t(y(random)) * size_t(fb.width) + size_t(x(random))] = uint8_t(colour(random));
        std::string on_one_thread;
        for (const int threads : {1, 8}) {
            SCOPED_TRACE((colours ? "colours, " : "lines alone, ") + std::to_string(threads) + " threads");
            const std::string path = scratch_folder() + "/figure.png";
            FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_EQ(write_png(fb, out, threads, path), "");
            std::fclose(out);
            rgb_image image;
            const bool read = read_png(path, image);
            const int chunks = image_chunks(path);
            const std::string bytes = read_file(path);
            if (threads == 1) on_one_thread = bytes;
            EXPECT_TRUE(bytes == on_one_thread);
            ASSERT_TRUE(read);
            EXPECT_GT(chunks, 8) << "bands";
            ASSERT_EQ(image.width, fb.width);
            ASSERT_EQ(image.height, fb.height);
            size_t wrong = 0, first_wrong = 0;
            for (size_t i = 0; i < image.pixels.size(); ++i)
                if (image.pixels[i] != palette[fb.pixels[i]] && wrong++ == 0) first_wrong = i;
            EXPECT_EQ(wrong, 0u) << "the first at " << first_wrong % size_t(fb.width) << ','
                                 << first_wrong / size_t(fb.width);
        }
    }
}

// A stream that fails stops every thread, and the refusal names the file and says why.
TEST(png_writer, a_failing_stream_fails_the_image_with_its_reason) {
    framebuffer fb(2051, 4200);
    for (int y = 0; y < fb.height; y += 3) draw_line(fb, 0, y, fb.width - 1, fb.height - 1 - y, 15);
    for (const int threads : {1, 8}) {
        FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(write_png(fb, full, threads, "full.png"), cannot_write("full.png", ENOSPC)) << threads;
        std::fclose(full);
    }
}

// Every error number is told in Russian, whatever the locale's catalogue has: those the
// programs meet in words of their own, each different, and any other by its number.
TEST(error_text, tells_every_error_number_in_russian) {
    const int met[] = {ELOOP, EBUSY,  EAGAIN, EACCES, EPERM,  ENOSPC, EROFS,        EFBIG,  EIO,
                       ENOENT, ENOTDIR, EISDIR, EEXIST, EXDEV, EDQUOT, ENAMETOOLONG, EMFILE, ENOMEM,
                       EPIPE, EBADF, ENFILE, ETXTBSY, EINTR, ENOTEMPTY, ECONNREFUSED};
    const std::string by_number = error_text(4095).substr(0, error_text(4095).rfind(' '));
    std::vector<std::string> words;
    for (const int error : met) {
        words.push_back(error_text(error));
        EXPECT_EQ(words.back().find(by_number), std::string::npos) << error << " has no words";
    }
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end()) << "two errors told alike";
    for (int error = 1; error < 4096; ++error) {
        const std::string text = error_text(error);
        EXPECT_FALSE(text.empty()) << error;
        const auto latin = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), latin)) << error << ": " << text;
    }
}

}  // namespace
