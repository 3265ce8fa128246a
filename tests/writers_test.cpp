#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/files/png_writer.h"
#include "platform/raster/rasterizer.h"
#include "platform/files/svg_writer.h"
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
            char path[] = "/tmp/selfsim-png-XXXXXX";
            FILE* out = fdopen(mkstemp(path), "wb");
            ASSERT_TRUE(write_png(fb, out));
            std::fclose(out);
            rgb_image image;
            ASSERT_TRUE(read_png(path, image));
            unlink(path);
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(image.pixels[size_t(y * width + x)], palette[fb.at(x, y)])
                        << width << " wide, colour " << int(extra) << ": " << x << ',' << y;
        }
}

}  // namespace
