#include "platform/display/sixel_encoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int band_height = 6;
// A run of one sixel this long or longer is written as "!count" and the sixel.
constexpr int shortest_repeat = 4;

// The picture to encode: at factor 1 the framebuffer itself, which costs no copy as
// large as the framebuffer.
struct scaled_image {
    const framebuffer& fb;
    int width, height;
    std::vector<uint8_t> pixels;  // width * height, row after row; empty at factor 1
    mutable std::vector<uint8_t> row_read;  // at factor 1, the row last read from the framebuffer

    // Row y, width pixels.
    const uint8_t* row(int y) const {
        if (!pixels.empty()) return &pixels[size_t(y) * size_t(width)];
        copy_pixels(fb, size_t(y) * size_t(width), size_t(width), row_read.data());
        return row_read.data();
    }
};

scaled_image scale_down(const framebuffer& fb, int factor) {
    scaled_image image{fb, (fb.width + factor - 1) / factor, (fb.height + factor - 1) / factor, {}, {}};
    if (factor == 1) {
        image.row_read.resize(size_t(fb.width));
        return image;
    }
    image.pixels.assign(size_t(image.width) * size_t(image.height), 0);
    for (int y = 0; y < fb.height; ++y) {
        uint8_t* row = &image.pixels[size_t(y / factor) * size_t(image.width)];
        for (int x = 0; x < fb.width; ++x) row[x / factor] = std::max(row[x / factor], fb.at(x, y));
    }
    return image;
}

void append_number(std::string& out, long n) { out += std::to_string(n); }

// Sixel colours are given in percent.
int percent(uint32_t rgb, int shift) { return (int((rgb >> shift) & 0xff) * 100 + 127) / 255; }

void append_run(std::string& out, char sixel, int count) {
    if (count >= shortest_repeat) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(size_t(count), sixel);
    }
}

// One colour's sixels of a band, the bits of each column; the trailing empty ones left out.
void append_colour_pass(std::string& out, const uint8_t* bits, int width) {
    int end = width;
    while (end > 0 && bits[end - 1] == 0) --end;
    for (int i = 0; i < end;) {
        int j = i;
        while (j < end && bits[j] == bits[i]) ++j;
        append_run(out, char('?' + bits[i]), j - i);
        i = j;
    }
}

}  // namespace

int sixel_scale(const framebuffer& fb, int room_width, int room_height) {
    if (room_width < 1 || room_height < 1) return 0;
    int factor = std::max((fb.width + room_width - 1) / room_width, (fb.height + room_height - 1) / room_height);
    return std::max(factor, 1);
}

void append_sixel(std::string& out, const framebuffer& fb, int factor) {
    const scaled_image image = scale_down(fb, factor);
    // P2 = 1: positions left unpainted keep what is on the screen; every pixel is painted anyway.
    out += "\x1bP0;1;0q\"1;1;";
    append_number(out, image.width);
    out += ';';
    append_number(out, image.height);
    bool used[palette_size] = {};
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        for (int x = 0; x < image.width; ++x) used[row[x]] = true;
    }
    for (int c = 0; c < palette_size; ++c) {
        if (!used[c]) continue;
        out += '#';
        append_number(out, c);
        out += ";2;";
        append_number(out, percent(palette[c], 16));
        out += ';';
        append_number(out, percent(palette[c], 8));
        out += ';';
        append_number(out, percent(palette[c], 0));
    }
    // Per colour, the sixel bits of each column of the band.
    std::vector<uint8_t> bits(size_t(palette_size) * size_t(image.width), 0);
    for (int top = 0; top < image.height; top += band_height) {
        if (top > 0) out += '-';
        bool in_band[palette_size] = {};
        for (int k = 0; k < band_height && top + k < image.height; ++k) {
            const uint8_t* row = image.row(top + k);
            for (int x = 0; x < image.width; ++x) {
                bits[size_t(row[x]) * size_t(image.width) + size_t(x)] |= uint8_t(1 << k);
                in_band[row[x]] = true;
            }
        }
        bool first = true;
        for (int c = 0; c < palette_size; ++c) {
            if (!in_band[c]) continue;
            if (!first) out += '$';
            first = false;
            out += '#';
            append_number(out, c);
            uint8_t* colour_bits = &bits[size_t(c) * size_t(image.width)];
            append_colour_pass(out, colour_bits, image.width);
            std::fill_n(colour_bits, image.width, 0);
        }
    }
    out += "\x1b\\";
}
