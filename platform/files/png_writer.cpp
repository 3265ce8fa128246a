#include "platform/files/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <vector>

namespace {

constexpr uint8_t line_colour = 15;

// Whether every pixel is the background (0) or the lines' colour, as in every figure the
// programs draw: then one bit a pixel holds the image.
bool black_and_lines(const framebuffer& fb) {
    static_assert(line_colour == 15, "a colour of four equal bits");
    // p is 0 or 15 exactly when its high bits are clear and its four low bits are equal;
    // in bit operations only, so that the compiler takes many pixels at a time.
    unsigned other = 0;
    for (const uint8_t p : fb.pixels) other |= (p & 0xf0u) | ((p ^ (p >> 1)) & 7u);
    return other == 0;
}

png_color colour_of(int index) {
    return {png_byte(palette[index] >> 16), png_byte(palette[index] >> 8), png_byte(palette[index])};
}

// One row at `bits` a pixel (1: background or line colour; 4: a palette index), packed
// from the high bits of each byte down; the last byte is padded with background.
template <int bits>
void pack_row(const uint8_t* src, int width, png_byte* row) {
    constexpr int per_byte = 8 / bits;
    const auto code = [](uint8_t p) { return bits == 1 ? p & 1u : p & 15u; };  // 1 bit: p is 0 or 15
    const int whole = width / per_byte;
    for (int i = 0; i < whole; ++i, src += per_byte) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k) byte = byte << bits | code(src[k]);
        row[i] = png_byte(byte);
    }
    if (const int rest = width - whole * per_byte) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k) byte = byte << bits | (k < rest ? code(src[k]) : 0u);
        row[whole] = png_byte(byte);
    }
}

// The caller reports a failure in one line that names the file; libpng's own messages
// would only add a second, vaguer one.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp to here, so this frame holds no C++ objects.
bool encode(const framebuffer& fb, FILE* out, int bits, png_byte* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(fb.width), png_uint_32(fb.height), bits, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[palette_size];
    if (bits == 1) {
        colours[0] = colour_of(0);
        colours[1] = colour_of(line_colour);
    } else {
        for (int i = 0; i < palette_size; ++i) colours[i] = colour_of(i);
    }
    png_set_PLTE(png, info, colours, bits == 1 ? 2 : palette_size);
    // Palette images compress best unfiltered, and it is the fastest. A line drawing is
    // mostly background, which the fastest deflate level packs nearly as well as the best.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    for (int y = 0; y < fb.height; ++y) {
        const uint8_t* src = &fb.pixels[size_t(y) * size_t(fb.width)];
        if (bits == 1)
            pack_row<1>(src, fb.width, row);
        else
            pack_row<4>(src, fb.width, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const framebuffer& fb, FILE* out) {
    const int bits = black_and_lines(fb) ? 1 : 4;
    std::vector<png_byte> row((size_t(fb.width) * size_t(bits) + 7) / 8);
    return encode(fb, out, bits, row.data());
}
