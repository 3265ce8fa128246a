/*
 * Turns the framebuffer into sixel text for a terminal. sixel_scale() picks the whole divisor that
 * makes the image fit the room, and append_sixel() shrinks by it, writes the size and the colours
 * in use, then the image in bands of six rows, with one pass over a band for each colour found in
 * it.
 */
#include "platform/sixel_encoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int band_height = 6;
// A run of one sixel this long or longer is written as "!count" and the sixel.
constexpr int shortest_repeat = 4;

struct scaled_image {
    int width, height;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Each result pixel takes the highest colour number of its block, so a thin line on black (0)
// survives shrinking. Sizes round up to keep a partial last block: 641 columns at factor 2 give
// 321.
scaled_image scale_down(const framebuffer& fb, int factor) {
    if (factor == 1) return {fb.width, fb.height, fb.pixels};
    scaled_image image{(fb.width + factor - 1) / factor, (fb.height + factor - 1) / factor, {}};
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
    // A run of 3 takes three characters either way; from 4 on the count is shorter.
    if (count >= shortest_repeat) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(size_t(count), sixel);
    }
}

// The pixels of one colour in the band from row `top`, as sixels, the trailing empty ones left out.
void append_colour_pass(std::string& out, const scaled_image& image, int top, uint8_t colour) {
    // The last band may be short: an image of 100 rows ends with a band of 4.
    const int rows = std::min(band_height, image.height - top);
    // '?' is the sixel with no pixel set, and row k adds 1 << k to it: rows 0 and 2 give '?' + 5,
    // which is 'D'.
    std::string sixels(size_t(image.width), '?');
    for (int x = 0; x < image.width; ++x)
        for (int k = 0; k < rows; ++k)
            if (image.at(x, top + k) == colour) sixels[size_t(x)] = char(sixels[size_t(x)] + (1 << k));
    // With nothing but '?' the search gives npos, and npos + 1 wraps to 0, so nothing is written.
    const size_t end = sixels.find_last_not_of('?') + 1;
    for (size_t i = 0; i < end;) {
        size_t j = i;
        while (j < end && sixels[j] == sixels[i]) ++j;
        append_run(out, sixels[i], int(j - i));
        i = j;
    }
}

}  // namespace

int sixel_scale(const framebuffer& fb, int room_width, int room_height) {
    if (room_width < 1 || room_height < 1) return 0;
    // Both quotients round up and the larger wins: 640x480 in a room of 300x100 gives max(3, 5) =
    // 5, an image of 128x96.
    int factor = std::max((fb.width + room_width - 1) / room_width, (fb.height + room_height - 1) / room_height);
    return std::max(factor, 1);
}

// The factor must be at least 1: the 0 that sixel_scale() returns for no room would be a division
// by zero here.
void append_sixel(std::string& out, const framebuffer& fb, int factor) {
    const scaled_image image = scale_down(fb, factor);
    // P2 = 1: positions left unpainted keep what is on the screen; every pixel is painted anyway.
    out += "\x1bP0;1;0q\"1;1;";
    append_number(out, image.width);
    out += ';';
    append_number(out, image.height);
    bool used[palette_size] = {};
    for (const uint8_t colour : image.pixels) used[colour] = true;
    for (int c = 0; c < palette_size; ++c) {
        if (!used[c]) continue;
        out += '#';
        append_number(out, c);
        out += ";2;";
        // Palette entry 6, 0xaa5500, comes out as 67, 33 and 0.
        append_number(out, percent(palette[c], 16));
        out += ';';
        append_number(out, percent(palette[c], 8));
        out += ';';
        append_number(out, percent(palette[c], 0));
    }
    for (int top = 0; top < image.height; top += band_height) {
        if (top > 0) out += '-';
        bool in_band[palette_size] = {};
        const auto from = image.pixels.begin() + ptrdiff_t(top) * image.width;
        const auto to = image.pixels.begin() + ptrdiff_t(std::min(top + band_height, image.height)) * image.width;
        std::for_each(from, to, [&](uint8_t colour) { in_band[colour] = true; });
        bool first = true;
        for (int c = 0; c < palette_size; ++c) {
            if (!in_band[c]) continue;
            // '$' goes back to the left edge of the same band, so the next colour is laid over the
            // same rows; '-' above moves down to the next band.
            if (!first) out += '$';
            first = false;
            out += '#';
            append_number(out, c);
            append_colour_pass(out, image, top, uint8_t(c));
        }
    }
    out += "\x1b\\";
}
