#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/png_writer.h"
#include "platform/rasterizer.h"
#include "platform/svg_writer.h"
#include "tests/png_reader.h"

namespace {

std::string svg_of(void (*draw)(svg_writer&)) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    svg_writer svg(out, 6, 5);
    draw(svg);
    EXPECT_TRUE(svg.finish());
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

// 7 x 5 with an F, so a flipped axis or a lost odd column shows.
TEST(png_writer, writes_the_framebuffer_white_on_black) {
    framebuffer fb(7, 5);
    draw_line(fb, 1, 0, 1, 4, 15);
    draw_line(fb, 1, 0, 6, 0, 15);
    draw_line(fb, 1, 2, 4, 2, 15);
    char path[] = "/tmp/selfsim-png-XXXXXX";
    const int fd = mkstemp(path);
    FILE* out = fdopen(fd, "wb");
    ASSERT_TRUE(write_png(fb, out));
    std::fclose(out);
    rgb_image image;
    ASSERT_TRUE(read_png(path, image));
    unlink(path);
    ASSERT_EQ(image.width, 7);
    ASSERT_EQ(image.height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(image.pixels[size_t(y * 7 + x)], fb.at(x, y) ? 0xffffffu : 0u) << x << ',' << y;
}

}  // namespace
