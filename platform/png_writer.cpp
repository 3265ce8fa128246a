#include "platform/png_writer.h"

#include <png.h>

#include <vector>

namespace {

// The caller reports a failure in one line that names the file; libpng's own messages
// would only add a second, vaguer one.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp to here, so this frame holds no C++ objects.
bool encode(const framebuffer& fb, FILE* out, png_byte* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(fb.width), png_uint_32(fb.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[palette_size];
    for (int i = 0; i < palette_size; ++i)
        colours[i] = {png_byte(palette[i] >> 16), png_byte(palette[i] >> 8), png_byte(palette[i])};
    png_set_PLTE(png, info, colours, palette_size);
    // Palette images compress best unfiltered, and it is the fastest.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < fb.height; ++y) {
        const uint8_t* src = &fb.pixels[size_t(y) * size_t(fb.width)];
        for (int x = 0; x + 1 < fb.width; x += 2) row[x / 2] = png_byte(src[x] << 4 | (src[x + 1] & 15));
        if (fb.width % 2) row[fb.width / 2] = png_byte(src[fb.width - 1] << 4);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const framebuffer& fb, FILE* out) {
    std::vector<png_byte> row((size_t(fb.width) + 1) / 2);
    return encode(fb, out, row.data());
}
